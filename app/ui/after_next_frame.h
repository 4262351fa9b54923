#pragma once

#include <QObject>

#include <functional>

namespace brumora {

// Runs `callback` once after the next frame: after the events already queued (including the
// paint of a widget just shown) have been handled. Skipped when `context` is gone by then.
void afterNextFrame(QObject* context, std::function<void()> callback);

}  // namespace brumora
