#pragma once

#include <functional>

class QWidget;

namespace brumora {

// Runs `rebuild` on every change of the interface language while `owner` lives.
void onLanguageChange(QWidget* owner, std::function<void()> rebuild);

}  // namespace brumora
