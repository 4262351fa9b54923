/*
 * Checks that a scope object keeps a shared flag true for its lifetime and then puts back the
 * earlier value, and that upload requests made meanwhile are not counted. Flag and service outlive
 * a single test, so the fixture resets both first and clears the flag again afterwards.
 */
#include "services/sync/cloud_sync_service.h"
#include "services/sync/sync_applying.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace brumora {
namespace {

class SyncApplyingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setSyncApplying(false);
    CloudSyncService::instance().resetAutoSyncRequests();
  }
  void TearDown() override { setSyncApplying(false); }
};

TEST_F(SyncApplyingTest, ScopeRestoresThePreviousValueAlsoWhenWorkThrows) {
  EXPECT_THROW(
      {
        SyncApplyingScope scope;
        EXPECT_TRUE(syncApplying());
        throw std::runtime_error("apply failed");
      },
      std::runtime_error);
  EXPECT_FALSE(syncApplying());
}

TEST_F(SyncApplyingTest, NestedScopesLeaveTheOuterOneSet) {
  SyncApplyingScope outer;
  {
    SyncApplyingScope inner;
    EXPECT_TRUE(syncApplying());
  }
  EXPECT_TRUE(syncApplying());
}

TEST_F(SyncApplyingTest, UploadRequestsAreDroppedWhileApplying) {
  CloudSyncService& sync = CloudSyncService::instance();
  sync.triggerAutoSync();
  {
    SyncApplyingScope scope;
    sync.triggerAutoSync();
    sync.triggerAutoSync();
  }
  sync.triggerAutoSync();
  // Four calls were made, two of them inside the scope, which leaves 2.
  EXPECT_EQ(sync.autoSyncRequests(), 2);
}

}  // namespace
}  // namespace brumora
