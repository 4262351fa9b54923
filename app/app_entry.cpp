#include "app_entry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace brumora {

namespace {

std::vector<PlatformPlugin>& registeredPlugins() {
  static std::vector<PlatformPlugin> plugins;
  return plugins;
}

std::vector<std::string>& storedArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

void registerPlatformPlugin(PlatformPlugin plugin) {
  if (!isPlatformPluginRegistered(plugin)) registeredPlugins().push_back(plugin);
}

bool isPlatformPluginRegistered(PlatformPlugin plugin) {
  const auto& plugins = registeredPlugins();
  return std::find(plugins.begin(), plugins.end(), plugin) != plugins.end();
}

void setEntrypointArguments(std::vector<std::string> arguments) {
  storedArguments() = std::move(arguments);
}

const std::vector<std::string>& entrypointArguments() { return storedArguments(); }

bool createApplicationRoot(QWidget* window) {
  if (window == nullptr) return false;
  auto* layout = new QVBoxLayout(window);
  auto* placeholder = new QLabel(QStringLiteral("Brumora"), window);
  placeholder->setAlignment(Qt::AlignCenter);
  layout->addWidget(placeholder);
  return true;
}

}  // namespace brumora
