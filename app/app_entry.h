#pragma once

class QWidget;

namespace brumora {

// The one entry point of the application library: builds the application's root element inside
// `window` (the host's main window). Returns false when the root cannot be created.
bool createApplicationRoot(QWidget* window);

}  // namespace brumora
