/*
 * Plays a shot as a chain of clock-driven animations: play() starts the flight, its completion
 * starts the first wave, and a finished wave posts the next one for after the next frame, until
 * none is left and the finished state is reported. Ticks run through an easing curve and go out as
 * positions via the owner's callbacks. Since a callback may stop or dispose the controller midway,
 * `_disposed` is checked again between callbacks, and `_stopped` and `_run` decide whether a
 * posted wave may still start.
 */
#include "board/core/shot_animation_controller.h"

#include "board/core/frame_clock.h"
#include "sheet/trajectory_math.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

constexpr double kFullScatterDistance = 200.0;
constexpr double kMinScatterShare = 0.7;
constexpr int kMinWaveMs = 900;
constexpr int kMaxWaveMs = 1650;

bool isHitLike(const std::optional<QString>& c) {
  return c && (*c == QLatin1String("hit") || *c == QLatin1String("takeout") ||
               *c == QLatin1String("peel"));
}
bool is(const std::optional<QString>& c, const char* name) { return c && *c == QLatin1String(name); }

}  // namespace

// A value running from 0 to 1 over a duration, one step per frame of the clock. Completion is
// reported after the tick at 1.
class ShotAnimationController::Animation {
 public:
  Animation(FrameClock& clock, int durationMs, std::function<void(double)> onTick,
            std::function<void()> onCompleted)
      : _clock(clock),
        _durationMs(durationMs),
        _onTick(std::move(onTick)),
        _onCompleted(std::move(onCompleted)) {}
  // Without this the clock would keep calling a handler that captures a destroyed object.
  ~Animation() { stop(); }
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  // From 0: the listener hears the value 0 at once, then once a frame.
  void start() {
    // A restart drops the old subscription first; otherwise the animation would tick twice a
    // frame.
    stop();
    _startMs = _clock.nowMs();
    _subscription = _clock.subscribe([this](qint64 now) { tick(now); });
    // Sent after subscribing, so a listener that stops the animation at 0 really ends it.
    _onTick(0.0);
  }

  void stop() {
    if (!_subscription) return;
    _clock.unsubscribe(*_subscription);
    _subscription.reset();
  }

 private:
  void tick(qint64 now) {
    const double value =
        _durationMs > 0 ? std::clamp(double(now - _startMs) / _durationMs, 0.0, 1.0) : 1.0;
    _onTick(value);
    if (!_subscription || value < 1.0) return;  // stopped by the listener, or not there yet
    // Unsubscribed before reporting, so the completion handler may start the animation anew
    // without having it stopped afterwards.
    stop();
    _onCompleted();
  }

  FrameClock& _clock;
  int _durationMs;
  std::function<void(double)> _onTick;
  std::function<void()> _onCompleted;
  std::optional<FrameClock::SubscriptionId> _subscription;
  qint64 _startMs = 0;
};

ShotAnimationController::ShotAnimationController(Options options, FrameClock& vsync)
    : _o(std::move(options)), _vsync(vsync), _self(std::make_shared<ShotAnimationController*>(this)) {
  // The map sorts the waves by number and `_waveKeys` lists those present, so waves 1 and 3 play
  // in a row with no pause for 2.
  for (const AnimatedStoneShift& shift : _o.shifts) _waves[shift.wave].push_back(shift);
  for (const auto& [wave, shifts] : _waves) _waveKeys.push_back(wave);
  _activeKey = outKey(_o.team, _o.throwerNumber);
  _flightCtrl = std::make_unique<Animation>(
      _vsync, flightDurationMs(_o.shotCategory), [this](double v) { onFlightTick(v); },
      [this] { onFlightCompleted(); });
}

ShotAnimationController::~ShotAnimationController() { dispose(); }

QString ShotAnimationController::outKey(const QString& team, int number) {
  return team + QLatin1Char('#') + QString::number(number);
}

void ShotAnimationController::report(const ShotAnimationState& state) {
  if (_o.onState) _o.onState(state);
}

void ShotAnimationController::play() {
  if (_disposed) return;
  _stopped = false;
  // `_stopped` was just cleared, so only the new run number holds back a wave posted before a
  // stop() and replay.
  ++_run;
  if (_scatterCtrl) _scatterCtrl->stop();
  report(ShotAnimationState::flight());
  if (_disposed) return;
  if (!_o.points.isEmpty() && _o.onMove) {
    // Puts the thrown stone at the start of its path with `revive` true; the later moves pass
    // none.
    _o.onMove(_o.team, _o.throwerNumber, _o.points.front(), true);
    if (_disposed) return;
  }
  _flightCtrl->start();
}

void ShotAnimationController::stop() {
  if (_disposed) return;
  // Also keeps a wave posted for after the next frame from starting.
  _stopped = true;
  _flightCtrl->stop();
  if (_scatterCtrl) _scatterCtrl->stop();
  report(ShotAnimationState::finished());
}

void ShotAnimationController::dispose() {
  if (_disposed) return;
  _disposed = true;
  // Stopped, not destroyed: dispose may be called from inside one of their ticks.
  if (_flightCtrl) _flightCtrl->stop();
  if (_scatterCtrl) _scatterCtrl->stop();
}

void ShotAnimationController::onFlightTick(double value) {
  // With no points the flight still runs its full time, only without moves.
  if (_disposed || _o.points.isEmpty() || !_o.onMove) return;
  const double t = flightCurve(_o.shotCategory).transform(value);
  _o.onMove(_o.team, _o.throwerNumber, TrajectoryMath::interpolateAlongPoints(_o.points, t),
            std::nullopt);
}

void ShotAnimationController::onFlightCompleted() {
  if (_disposed) return;
  if (_waveKeys.empty()) {
    report(ShotAnimationState::finished());
    return;
  }
  _waveIndex = 0;
  _outKeys.clear();
  report(ShotAnimationState::waves());
  if (_disposed || _stopped) return;
  playNextWave();
}

const std::vector<AnimatedStoneShift>& ShotAnimationController::currentWave() const {
  // Valid only while `_waveIndex` is below the number of waves; playNextWave() checks that before
  // a wave starts.
  return _waves.at(_waveKeys[_waveIndex]);
}

void ShotAnimationController::playNextWave() {
  if (_disposed) return;
  if (_waveIndex >= _waveKeys.size()) {
    report(ShotAnimationState::finished());
    return;
  }
  double longest = 0;
  // The longest shift sets the duration for the whole wave, so its stones start and arrive
  // together.
  for (const AnimatedStoneShift& s : currentWave()) {
    longest = std::max(longest, QLineF(s.from, s.to).length());
  }
  _scatterCtrl = std::make_unique<Animation>(
      _vsync, waveScatterDurationMs(_o.shotCategory, longest),
      [this](double v) { onScatterTick(v); }, [this] { onScatterCompleted(); });
  _scatterCtrl->start();
}

void ShotAnimationController::onScatterTick(double value) {
  if (_disposed || !_o.onMove) return;
  const double t = easing::kEaseOutQuad.transform(value);
  for (const AnimatedStoneShift& s : currentWave()) {
    if (!s.stoneNumber || _outKeys.contains(outKey(s.team, *s.stoneNumber))) continue;
    _o.onMove(s.team, *s.stoneNumber, s.from + (s.to - s.from) * t, std::nullopt);
    if (_disposed) return;
  }
}

void ShotAnimationController::onScatterCompleted() {
  if (_disposed) return;
  const std::vector<AnimatedStoneShift>& wave = currentWave();
  for (const AnimatedStoneShift& s : wave) {
    // The stones that stay are put exactly on their end points; the thrown stone is left where the
    // last tick put it.
    if (s.isOut || !s.stoneNumber || outKey(s.team, *s.stoneNumber) == _activeKey) continue;
    if (_o.onMove) _o.onMove(s.team, *s.stoneNumber, s.to, std::nullopt);
    if (_disposed) return;
  }
  // Stones leave only after the others are placed. Their keys keep later waves from moving them
  // again.
  for (const AnimatedStoneShift& s : wave) {
    if (!s.isOut || !s.stoneNumber) continue;
    _outKeys.insert(outKey(s.team, *s.stoneNumber));
    if (_o.onOut) _o.onOut(s.team, *s.stoneNumber);
    if (_disposed) return;
  }
  ++_waveIndex;
  // The wave's final positions stay on screen for at least one frame.
  _vsync.afterNextFrame([weak = std::weak_ptr<ShotAnimationController*>(_self), run = _run] {
    const auto self = weak.lock();
    if (!self) return;
    ShotAnimationController* c = *self;
    if (c->_disposed || c->_stopped || c->_run != run) return;
    c->playNextWave();
  });
}

// A missing or unlisted category falls through to the last return.
int ShotAnimationController::flightDurationMs(const std::optional<QString>& c) {
  if (isHitLike(c)) return 1450;
  if (is(c, "tap")) return 2100;
  if (is(c, "guard")) return 3100;
  if (is(c, "draw") || is(c, "draw_guard")) return 2750;
  return 2300;
}

CubicBezierEasing ShotAnimationController::flightCurve(const std::optional<QString>& c) {
  if (isHitLike(c)) return easing::kEaseOutQuad;
  if (is(c, "tap")) return easing::kEaseOut;
  if (is(c, "guard") || is(c, "draw") || is(c, "draw_guard")) return easing::kEaseOutCubic;
  return easing::kEaseOutQuad;
}

int ShotAnimationController::waveScatterDurationMs(const std::optional<QString>& c,
                                                   double longestMove) {
  const double base = isHitLike(c) ? 1250 : is(c, "tap") ? 1450 : 1350;
  double ms = base;
  // Short moves take less time: a hit moving 50 pixels gets 1250 * (0.7 + 0.3 * 0.25) = 968.75,
  // rounded to 969, and 2 pixels give 878.75, raised to 900. From 200 pixels on the full base
  // applies, as it does for 0, which skips the scaling.
  if (longestMove > 0) {
    ms = base * (kMinScatterShare +
                 (1 - kMinScatterShare) * std::min(longestMove / kFullScatterDistance, 1.0));
    ms = std::clamp(ms, double(kMinWaveMs), double(kMaxWaveMs));
  }
  return static_cast<int>(std::lround(ms));
}

}  // namespace brumora
