#include "board/core/cubic_bezier_easing.h"

#include <QEasingCurve>

#include <gtest/gtest.h>

namespace brumora {
namespace {

struct CurveCase {
  const char* name;
  CubicBezierEasing curve;
};

class CubicBezierEasingTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CubicBezierEasingTest, AgreesWithQtsBezierSpline) {
  const CubicBezierEasing& curve = GetParam().curve;
  QEasingCurve qt(QEasingCurve::BezierSpline);
  qt.addCubicBezierSegment(curve.c1(), curve.c2(), QPointF(1, 1));
  for (int i = 0; i <= 40; ++i) {
    const double t = i / 40.0;
    EXPECT_NEAR(curve.transform(t), qt.valueForProgress(t), 1e-3) << t;  // Qt solves for x only approximately
  }
  EXPECT_EQ(curve.transform(0), 0);
  EXPECT_EQ(curve.transform(1), 1);
  EXPECT_EQ(curve.transform(-0.5), 0);
  EXPECT_EQ(curve.transform(1.5), 1);
}

INSTANTIATE_TEST_SUITE_P(, CubicBezierEasingTest,
                         ::testing::Values(CurveCase{"EaseOutQuad", easing::kEaseOutQuad},
                                           CurveCase{"EaseOutCubic", easing::kEaseOutCubic},
                                           CurveCase{"EaseOut", easing::kEaseOut}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CubicBezierEasingShape, DiffersFromQtsPolynomialOutQuad) {
  // The named Bézier curve is not the polynomial 1 - (1 - t)^2 that QEasingCurve::OutQuad is.
  const QEasingCurve polynomial(QEasingCurve::OutQuad);
  EXPECT_GT(std::abs(easing::kEaseOutQuad.transform(0.3) - polynomial.valueForProgress(0.3)), 0.02);
  // Solved to well below a millionth: y where x(s) = 0.1 exactly.
  EXPECT_NEAR(easing::kEaseOutQuad.transform(0.1), 0.18724818200769458, 1e-7);
}

}  // namespace
}  // namespace brumora
