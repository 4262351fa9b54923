#include "live_property_model.h"

#include <QStringList>

#include <algorithm>

namespace brumora::testing::liveprop {

std::uint64_t Draw::mixed(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t Draw::next() {
  // splitmix64
  return mixed(_s += 0x9E3779B97F4A7C15ULL);
}

std::vector<Action> generateActions(std::uint64_t seed, bool pairs) {
  Draw d(seed);
  const int shotsPerEnd = pairs ? 10 : 16;
  const int length = 40 + d.below(21);
  std::vector<Action> out;
  for (int i = 0; i < length; ++i) {
    Action a;
    a.seed = static_cast<std::uint32_t>(d.next());
    const int roll = d.below(100);
    if (roll < 52) {
      a.kind = ActionKind::deliver;
      a.count = d.chance(55) ? 1 : 2 + d.below(shotsPerEnd);
    } else if (roll < 66) {
      a.kind = ActionKind::undo;
    } else if (roll < 73) {
      a.kind = ActionKind::correct;
    } else if (roll < 81) {
      a.kind = ActionKind::substitute;
    } else if (roll < 84) {
      a.kind = ActionKind::finish;
    } else if (roll < 93) {
      a.kind = ActionKind::reopen;
    } else {
      a.kind = ActionKind::restart;
    }
    out.push_back(a);
    // A game opened again is often taken back into the end before: the lineups and the power-play
    // side that end played with are then found from what is stored alone.
    if ((a.kind == ActionKind::reopen || a.kind == ActionKind::restart) && d.chance(45)) {
      out.push_back({.kind = ActionKind::undoBack, .count = 1, .seed = static_cast<std::uint32_t>(d.next())});
    }
    // A correction may pass the hammer of ends played since: opened again and taken back into
    // the end before, the lineup that played it is known only from its deliveries.
    if (a.kind == ActionKind::correct && d.chance(40)) {
      out.push_back({.kind = ActionKind::reopen, .count = 1, .seed = static_cast<std::uint32_t>(d.next())});
      out.push_back({.kind = ActionKind::undoBack, .count = 1, .seed = static_cast<std::uint32_t>(d.next())});
    }
  }
  // An emptied-sheet re-record and a cleared end, each at a place of its own; drawn apart, so
  // that the actions above stay those of the seed.
  Draw extra(seed ^ 0x5EED5EEDULL);
  for (ActionKind kind : {ActionKind::recordAgainEmptied, ActionKind::clearEnd}) {
    const Action a{.kind = kind, .count = 1, .seed = static_cast<std::uint32_t>(extra.next())};
    out.insert(out.begin() + extra.below(int(out.size()) + 1), a);
  }
  // Writes that fail or stop part way, drawn apart as well.
  Draw faults(seed ^ 0xFA17FA17ULL);
  const int failures = 2 + faults.below(3);
  for (int i = 0; i < failures; ++i) {
    const Action a{.kind = faults.chance(65) ? ActionKind::failedWrite : ActionKind::stoppedWrite,
                   .count = 1,
                   .seed = static_cast<std::uint32_t>(faults.next())};
    out.insert(out.begin() + faults.below(int(out.size()) + 1), a);
  }
  return out;
}

namespace {

QChar letterOf(ActionKind k) {
  switch (k) {
    case ActionKind::deliver: return QLatin1Char('d');
    case ActionKind::undo: return QLatin1Char('u');
    case ActionKind::correct: return QLatin1Char('c');
    case ActionKind::substitute: return QLatin1Char('s');
    case ActionKind::finish: return QLatin1Char('f');
    case ActionKind::reopen: return QLatin1Char('o');
    case ActionKind::restart: return QLatin1Char('r');
    case ActionKind::recordAgainEmptied: return QLatin1Char('a');
    case ActionKind::clearEnd: return QLatin1Char('x');
    case ActionKind::removed: return QLatin1Char('e');
    case ActionKind::failedWrite: return QLatin1Char('w');
    case ActionKind::stoppedWrite: return QLatin1Char('k');
    case ActionKind::undoBack: return QLatin1Char('b');
  }
  return QLatin1Char('?');
}

}  // namespace

QString actionsText(const std::vector<Action>& actions) {
  QStringList parts;
  for (const Action& a : actions) {
    QString t(letterOf(a.kind));
    if (a.kind == ActionKind::deliver) t += QString::number(a.count);
    t += QLatin1Char(':') + QString::number(a.seed);
    parts << t;
  }
  return parts.join(QLatin1Char(' '));
}

std::vector<Action> parseActions(const QString& text) {
  std::vector<Action> out;
  for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    Action a;
    const QChar k = part.at(0);
    const QStringList bits = part.mid(1).split(QLatin1Char(':'));
    for (ActionKind kind : {ActionKind::deliver, ActionKind::undo, ActionKind::correct,
                            ActionKind::substitute, ActionKind::finish, ActionKind::reopen,
                            ActionKind::restart, ActionKind::recordAgainEmptied, ActionKind::clearEnd,
                            ActionKind::removed, ActionKind::failedWrite, ActionKind::stoppedWrite, ActionKind::undoBack}) {
      if (letterOf(kind) == k) a.kind = kind;
    }
    if (a.kind == ActionKind::deliver && !bits.value(0).isEmpty()) a.count = bits.value(0).toInt();
    a.seed = bits.value(1).toUInt();
    out.push_back(a);
  }
  return out;
}

Answers answersOf(std::uint32_t seed, int delivery) {
  Draw d(std::uint64_t(seed) * 131 + std::uint64_t(delivery) + 7);
  Answers a;
  a.scoreSide = d.below(3);
  a.points = d.chance(10) ? 1 + d.below(8) : 1 + d.below(3);
  a.extraEnd = d.chance(60);
  a.powerPlay = d.below(3);
  return a;
}

bool SidesLineup::operator==(const SidesLineup& o) const {
  auto same = [](const QList<Player>& a, const QList<Player>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
      if (a[i].firstName != b[i].firstName || a[i].lastName != b[i].lastName) return false;
    }
    return true;
  };
  return same(red, o.red) && same(yellow, o.yellow);
}

QString opposite(const QString& side) {
  return side == QLatin1String("red") ? QStringLiteral("yellow") : QStringLiteral("red");
}

QString shortName(const Player& p) {
  QString name = p.lastName;
  if (!p.firstName.isEmpty()) name += QLatin1Char(' ') + p.firstName.left(1) + QLatin1Char('.');
  return name.trimmed();
}

QString ModelPosition::hammer() const { return opposite(firstSide); }

LiveModel::LiveModel(GameRules rules, SidesLineup opening) : _rules(std::move(rules)), _opening(opening) {
  _applied[1] = std::move(opening);
}

QString LiveModel::firstSideOf(std::int64_t end) const {
  QString first = opposite(_rules.hammerEnd1);
  for (std::int64_t k = 1; k < end; ++k) {
    const auto s = _scores.find(k);
    if (s != _scores.end() && (s->second.first != 0 || s->second.second != 0)) {
      // The side that scored delivers first next: it gives up the hammer.
      first = s->second.first > s->second.second ? QStringLiteral("red") : QStringLiteral("yellow");
    } else if (_rules.blankPassesHammer) {
      first = opposite(first);
    }
  }
  return first;
}

ModelPosition LiveModel::position() const {
  ModelPosition p;
  if (_deliveries.empty()) {
    p.end = 1;
    p.shot = 1;
  } else {
    const ModelDelivery& last = _deliveries.back();
    if (last.shot < _rules.shotsPerEnd || !_scores.contains(last.end)) {
      p.end = last.end;
      p.shot = std::min(last.shot + 1, _rules.shotsPerEnd);
    } else {
      p.end = last.end + 1;
      p.shot = 1;
    }
  }
  p.firstSide = firstSideOf(p.end);
  p.toDeliver = p.shot % 2 == 1 ? p.firstSide : opposite(p.firstSide);
  return p;
}

const SidesLineup& LiveModel::lineupFor(std::int64_t end) const {
  auto it = _applied.upper_bound(end);
  --it;  // _applied always holds end 1
  return it->second;
}

QString LiveModel::throwerOf(std::int64_t end, std::int64_t shot, const QString& team) const {
  const SidesLineup& l = lineupFor(end);
  const QList<Player>& side = team == QLatin1String("red") ? l.red : l.yellow;
  if (_rules.pairs) {
    // The lead throws the side's first and fifth stones, the second its other three: with the
    // sides alternating, the lead delivers 1, 2, 9 and 10 of the end.
    const bool lead = shot == 1 || shot == 2 || shot == 9 || shot == 10;
    return shortName(side.value(lead ? 0 : 1));
  }
  if (side.isEmpty()) return QStringLiteral("Player");
  const bool first = team == firstSideOf(end);
  const std::int64_t stone = first ? (shot + 1) / 2 : shot / 2;
  const std::int64_t index = std::clamp<std::int64_t>((stone - 1) / 2, 0, side.size() - 1);
  return shortName(side.at(index));
}

std::int64_t LiveModel::redTotal() const {
  std::int64_t t = 0;
  for (const auto& [end, s] : _scores) t += s.first;
  return t;
}

std::int64_t LiveModel::yellowTotal() const {
  std::int64_t t = 0;
  for (const auto& [end, s] : _scores) t += s.second;
  return t;
}

void LiveModel::deliver(std::vector<ModelStone> snapshot, QString description) {
  const ModelPosition p = position();
  _deliveries.push_back({.end = p.end,
                         .shot = p.shot,
                         .team = p.toDeliver,
                         .thrower = throwerOf(p.end, p.shot, p.toDeliver),
                         .snapshot = std::move(snapshot),
                         .description = std::move(description)});
  onPosition();
}

void LiveModel::deliverAgain(std::vector<ModelStone> snapshot, QString description) {
  _deliveries.back().snapshot = std::move(snapshot);
  _deliveries.back().description = std::move(description);
}

LiveModel::EndOutcome LiveModel::scoreOwedEnd(int red, int yellow, bool extraEnd) {
  EndOutcome out;
  const std::int64_t end = _deliveries.back().end;
  _scores[end] = {red, yellow};
  if (end >= _rules.regularEnds) {
    const bool tied = redTotal() == yellowTotal();
    out.tieAsked = tied;
    if (!tied || !extraEnd) {
      finishNow();
      out.finished = true;
      return out;
    }
  }
  out.newEnd = true;
  onPosition();
  return out;
}

void LiveModel::onPosition() {
  const ModelPosition p = position();
  if (p.end != trackedEnd && p.shot > 1) {
    // Taken over in the middle of another end: nothing begins.
    trackedEnd = p.end;
  }
  if (p.end != trackedEnd) {
    beginEnd(p.end);
  } else if (p.shot > 1) {
    endStarted = true;
  }
}

void LiveModel::beginEnd(std::int64_t end) {
  trackedEnd = end;
  endStarted = false;
  applyPending(end);
  powerPlayExpected = _rules.pairs && powerPlayOffered();
}

void LiveModel::noteLineupChange() {
  if (_deliveries.empty()) return;
  _lineupChanges.push_back({_deliveries.size() - 1, LineupState{_applied, pendingRed, pendingYellow, substituted}});
}

void LiveModel::undoLineupChangesAfter(std::size_t delivery) {
  std::optional<LineupState> before;
  while (!_lineupChanges.empty() && _lineupChanges.back().first >= delivery) {
    before = std::move(_lineupChanges.back().second);
    _lineupChanges.pop_back();
  }
  if (!before) return;
  const SidesLineup was = lineupFor(position().end);
  _applied = std::move(before->applied);
  pendingRed = std::move(before->pendingRed);
  pendingYellow = std::move(before->pendingYellow);
  substituted = std::move(before->substituted);
  // The pairs are stored with what is scheduled; classic lineups only as they play, when that
  // changed.
  if (!_rules.pairs && lineupFor(position().end) == was) return;
  storedLineup = lineupFor(position().end);
  storedLineupKnown = true;
}

void LiveModel::applyPending(std::int64_t end) {
  if (!pendingRed && !pendingYellow) return;
  noteLineupChange();
  const SidesLineup before = lineupFor(end);
  SidesLineup now{pendingRed.value_or(before.red), pendingYellow.value_or(before.yellow)};
  // A classic side whose scheduled lineup takes effect has used its substitution.
  if (pendingRed) substituted.insert(QStringLiteral("red"));
  if (pendingYellow) substituted.insert(QStringLiteral("yellow"));
  pendingRed.reset();
  pendingYellow.reset();
  _applied[end] = now;
  storedLineup = now;
  storedLineupKnown = true;
}

bool LiveModel::powerPlayOffered() const {
  // Each side calls one power play a game, at the start of a regular end in which it holds the
  // hammer; a call of this very end may be answered again.
  const std::int64_t end = trackedEnd;
  if (end > _rules.regularEnds) return false;
  const QString hammer = hammerOf(end);
  const auto calledElsewhere = std::count_if(_markers.begin(), _markers.end(), [&](const auto& call) {
    return call.second == hammer && call.first != end;
  });
  return calledElsewhere == 0;
}

void LiveModel::answerPowerPlay(int answer) {
  powerPlayExpected = false;
  const std::int64_t end = trackedEnd;
  if (answer == 0) {
    _markers.erase(end);
    _ppLeft.erase(end);
    return;
  }
  _markers[end] = hammerOf(end);
  _ppLeft[end] = answer == 1;
  sideKnownToScreen.insert(end);
}

LiveModel::UndoTarget LiveModel::undoTarget() const {
  UndoTarget t;
  const std::int64_t lastMarker = _markers.empty() ? 0 : _markers.rbegin()->first;
  if (!_markers.empty() && (_deliveries.empty() || lastMarker > _deliveries.back().end)) {
    return {.any = true, .marker = true, .end = lastMarker, .shot = 0};
  }
  if (_deliveries.empty()) return t;
  const ModelDelivery& last = _deliveries.back();
  t.any = true;
  t.end = last.end;
  t.shot = last.shot;
  t.crossesEnd = last.shot == _rules.shotsPerEnd && _scores.contains(last.end);
  return t;
}

void LiveModel::undo() {
  const UndoTarget t = undoTarget();
  if (!t.any) return;
  if (t.marker) {
    _markers.erase(t.end);
    _ppLeft.erase(t.end);
    sideKnownToScreen.erase(t.end);
    return;
  }
  // Every change made after the delivery goes with it: the lineups are as they were before it,
  // as far as the screen saw them made.
  undoLineupChangesAfter(_deliveries.size() - 1);
  const bool recordedHere = _deliveries.back().recordedHere;
  _deliveries.pop_back();
  if (t.shot == _rules.shotsPerEnd) _scores.erase(t.end);
  if (t.crossesEnd && _rules.pairs) {
    // A delivery recorded before the game was opened: each pair plays the end in the roles its
    // deliveries show, pairs that took over at the next end wait for it again, and a change
    // scheduled during the next end went with its deliveries.
    if (!recordedHere) {
      bool changed = pendingRed || pendingYellow;
      pendingRed.reset();
      pendingYellow.reset();
      if (const auto next = _applied.find(t.end + 1); next != _applied.end()) {
        const SidesLineup later = next->second;
        _applied.erase(next);
        if (!(later == lineupFor(t.end))) {
          pendingRed = later.red;
          pendingYellow = later.yellow;
          changed = true;
        }
      }
      if (changed) {
        storedLineup = lineupFor(t.end);
        storedLineupKnown = true;
      }
    }
  } else if (t.crossesEnd && !recordedHere) {
    // A delivery recorded before the game was opened: the end is played by the lineup its
    // deliveries name, a lineup that took effect when the next end began waits for it again, and
    // a change scheduled during the next end went with its deliveries.
    pendingRed.reset();
    pendingYellow.reset();
    if (const auto next = _applied.find(t.end + 1); next != _applied.end()) {
      SidesLineup changed = next->second;
      _applied.erase(next);
      const SidesLineup& now = lineupFor(t.end);
      if (!(SidesLineup{changed.red, now.yellow} == now)) pendingRed = changed.red;
      if (!(SidesLineup{now.red, changed.yellow} == now)) pendingYellow = changed.yellow;
      // A side counts as substituted while its lineup differs from its first four.
      for (const QString& side : {QStringLiteral("red"), QStringLiteral("yellow")}) {
        const bool red = side == QLatin1String("red");
        const bool differs = !(red ? SidesLineup{now.red, {}} == SidesLineup{_opening.red, {}}
                                   : SidesLineup{{}, now.yellow} == SidesLineup{{}, _opening.yellow});
        if ((red ? pendingRed : pendingYellow).has_value()) {
          if (differs) substituted.insert(side); else substituted.erase(side);
        }
      }
      // The end's own lineup is in force again and stored; the later one waits for the next end.
      storedLineup = lineupFor(t.end);
    }
  }
  onPosition();
}

void LiveModel::correct(std::int64_t end, int red, int yellow) { _scores[end] = {red, yellow}; }

void LiveModel::powerPlaySideShown(std::int64_t end, bool left) { _ppLeft[end] = left; }

void LiveModel::settlePowerPlays(const std::vector<std::int64_t>& ends, bool move) {
  for (std::int64_t e : ends) {
    if (move) {
      _markers[e] = hammerOf(e);
    } else {
      _markers.erase(e);
      _ppLeft.erase(e);
      sideKnownToScreen.erase(e);
    }
  }
}

bool LiveModel::substitutionOffered() const {
  if (_rules.pairs) return true;
  return pendingRed || pendingYellow || substituted.size() < 2;
}

SidesLineup LiveModel::dialogStart() const {
  const SidesLineup& now = lineupFor(position().end);
  return {pendingRed.value_or(now.red), pendingYellow.value_or(now.yellow)};
}

void LiveModel::substitute(const SidesLineup& chosen) {
  const ModelPosition p = position();
  const SidesLineup now = lineupFor(p.end);
  noteLineupChange();
  if (p.shot > 1) {
    if (!(SidesLineup{chosen.red, now.yellow} == now)) pendingRed = chosen.red;
    if (!(SidesLineup{now.red, chosen.yellow} == now)) pendingYellow = chosen.yellow;
    return;
  }
  if (!(SidesLineup{chosen.red, now.yellow} == now)) substituted.insert(QStringLiteral("red"));
  if (!(SidesLineup{now.red, chosen.yellow} == now)) substituted.insert(QStringLiteral("yellow"));
  _applied[p.end] = chosen;
  pendingRed.reset();
  pendingYellow.reset();
  storedLineup = chosen;
  storedLineupKnown = true;
}

void LiveModel::exchange(bool red, bool yellow) {
  const ModelPosition p = position();
  const SidesLineup now = lineupFor(p.end);
  auto swapped = [](QList<Player> pair, bool swap) {
    if (swap && pair.size() >= 2) std::swap(pair[0], pair[1]);
    return pair;
  };
  const SidesLineup changed{swapped(now.red, red), swapped(now.yellow, yellow)};
  noteLineupChange();
  if (!endStarted) {
    _applied[p.end] = changed;
    pendingRed.reset();
    pendingYellow.reset();
    storedLineup = changed;
  } else {
    pendingRed = changed.red;
    pendingYellow = changed.yellow;
    storedLineup = now;
  }
  storedLineupKnown = true;
}

void LiveModel::finishNow() {
  completed = true;
  finalRed = static_cast<int>(redTotal());
  finalYellow = static_cast<int>(yellowTotal());
  screenOpen = false;
  sideKnownToScreen.clear();
  if (!_rules.pairs) {
    pendingRed.reset();
    pendingYellow.reset();
  }
}

void LiveModel::finish() { finishNow(); }

void LiveModel::leave(bool stopped) {
  if (screenOpen && completed && !stopped) {
    finalRed = static_cast<int>(redTotal());
    finalYellow = static_cast<int>(yellowTotal());
  }
  screenOpen = false;
  sideKnownToScreen.clear();
  // A classic change scheduled for the next end lives only on the screen.
  if (!_rules.pairs) {
    pendingRed.reset();
    pendingYellow.reset();
  }
}

void LiveModel::open() {
  // What was changed after which delivery is known only to the screen that saw it.
  _lineupChanges.clear();
  for (ModelDelivery& d : _deliveries) d.recordedHere = false;
  if (!_rules.pairs) {
    // The marks are not stored: a side whose stored lineup differs from its first four has used
    // its substitution.
    const SidesLineup stored = storedLineup.value_or(_opening);
    substituted.clear();
    if (!(SidesLineup{stored.red, {}} == SidesLineup{_opening.red, {}})) substituted.insert(QStringLiteral("red"));
    if (!(SidesLineup{{}, stored.yellow} == SidesLineup{{}, _opening.yellow})) substituted.insert(QStringLiteral("yellow"));
  }
  screenOpen = true;
  trackedEnd = 1;
  endStarted = false;
  powerPlayExpected = false;
  onPosition();
}

}  // namespace brumora::testing::liveprop
