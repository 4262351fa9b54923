#pragma once

#include "board/core/cubic_bezier_easing.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class FrameClock;

// One stone's movement in a scatter wave, in board pixels.
struct AnimatedStoneShift {
  QPointF from;
  QPointF to;
  QString team;
  int wave = 1;
  std::optional<int> stoneNumber;  // a shift without one is never animated
  bool isOut = false;              // taken off at the end of its wave

  bool operator==(const AnimatedStoneShift&) const = default;
};

// What the controller reports: phase 0 flight, 1 scatter waves, 2 finished.
struct ShotAnimationState {
  bool isPlaying = false;
  QString team;
  int phase = 0;

  [[nodiscard]] static ShotAnimationState flight() { return {true, {}, 0}; }
  [[nodiscard]] static ShotAnimationState waves() { return {true, {}, 1}; }
  [[nodiscard]] static ShotAnimationState finished() { return {false, QStringLiteral("red"), 2}; }
  bool operator==(const ShotAnimationState&) const = default;
};

// Replays one recorded delivery: the thrown stone along its curl path, then the moved stones wave
// by wave, out stones taken off at the end of their wave. Draws nothing and owns no board: every
// position goes to the owner's callbacks, called synchronously. A callback may call stop() or
// dispose(), but must not destroy the controller.
class ShotAnimationController {
 public:
  using OnState = std::function<void(const ShotAnimationState& state)>;
  // `revive` is none where the replay gives no opinion: the owner's default applies.
  using OnMove = std::function<void(const QString& team, int stoneNumber, QPointF point,
                                    std::optional<bool> revive)>;
  using OnOut = std::function<void(const QString& team, int stoneNumber)>;

  struct Options {
    QList<QPointF> points;  // the curl path, from the bottom edge to its end
    QString team;           // the thrown stone's side
    int throwerNumber = 0;  // the thrown stone's number
    std::vector<AnimatedStoneShift> shifts;
    std::optional<QString> shotCategory;
    OnState onState;
    OnMove onMove;
    OnOut onOut;
  };

  // `vsync` must outlive the controller.
  ShotAnimationController(Options options, FrameClock& vsync);
  ~ShotAnimationController();
  ShotAnimationController(const ShotAnimationController&) = delete;
  ShotAnimationController& operator=(const ShotAnimationController&) = delete;

  void play();
  void stop();
  void dispose();

  [[nodiscard]] static int flightDurationMs(const std::optional<QString>& shotCategory);
  [[nodiscard]] static CubicBezierEasing flightCurve(const std::optional<QString>& shotCategory);
  // `longestMove` in pixels; 0 keeps the category's base.
  [[nodiscard]] static int waveScatterDurationMs(const std::optional<QString>& shotCategory,
                                                 double longestMove);

  [[nodiscard]] const std::vector<int>& waveKeys() const { return _waveKeys; }

 private:
  class Animation;

  void report(const ShotAnimationState& state);
  void onFlightTick(double value);
  void onFlightCompleted();
  void playNextWave();
  void onScatterTick(double value);
  void onScatterCompleted();
  [[nodiscard]] static QString outKey(const QString& team, int number);
  [[nodiscard]] const std::vector<AnimatedStoneShift>& currentWave() const;

  Options _o;
  FrameClock& _vsync;
  std::unique_ptr<Animation> _flightCtrl;
  std::unique_ptr<Animation> _scatterCtrl;
  std::size_t _waveIndex = 0;
  QSet<QString> _outKeys;
  std::map<int, std::vector<AnimatedStoneShift>> _waves;
  std::vector<int> _waveKeys;
  QString _activeKey;
  bool _disposed = false;
  bool _stopped = false;
  int _run = 0;  // counts play() calls; a wave posted by an earlier run never starts
  // Pending after-frame steps hold a weak reference, so they skip a destroyed controller.
  std::shared_ptr<ShotAnimationController*> _self;
};

}  // namespace brumora
