#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <functional>
#include <memory>

class QWidget;

namespace brumora {

class AppNavigator;
namespace detail {
class RouteCompletion;
}

// One entry of the navigator's stack. A page fills the navigator and hides the routes below it;
// a popup (dialog, bottom sheet) lies over them behind a barrier. The route's view is owned by
// the navigator while the route is on the stack and deleted after it leaves.
class Route : public QObject {
  Q_OBJECT

 public:
  enum class Kind { page, popup };

  ~Route() override;

  [[nodiscard]] virtual Kind kind() const = 0;
  [[nodiscard]] bool isPopup() const { return kind() == Kind::popup; }
  // Whether the user can see the routes below: pages and popups with a visible barrier hide
  // them; a popup without a barrier (a menu) does not.
  [[nodiscard]] virtual bool hidesRoutesBelow() const { return true; }

  [[nodiscard]] QWidget* view() const { return _view; }
  [[nodiscard]] AppNavigator* navigator() const { return _navigator; }
  [[nodiscard]] bool isActive() const { return _navigator != nullptr; }
  [[nodiscard]] bool isCurrent() const;

  [[nodiscard]] QString name() const { return _name; }
  void setName(const QString& name) { _name = name; }

  // Runs on the back action while this route is on top; returning true means it was handled
  // here and the route stays.
  void setBackHandler(std::function<bool()> handler) { _backHandler = std::move(handler); }

  // Closes this route with a result (pops it when on top, else removes it).
  template <class T>
  void close(T result) {
    closeWith(std::any(std::move(result)));
  }
  void close() { closeWith(std::any()); }

  // The route whose view holds `widget`, or none.
  [[nodiscard]] static Route* of(const QWidget* widget);

 protected:
  explicit Route(QWidget* view);

  // The view has been placed in the navigator (or the navigator resized).
  virtual void didInstall() {}
  // The route left the stack; the view plays its exit (if any) and must end up deleted.
  virtual void didLeave();

 private:
  friend class AppNavigator;
  void closeWith(std::any result);

  QPointer<QWidget> _view;
  // The widget that had the keyboard focus when a route was pushed above this one.
  QPointer<QWidget> _lastFocus;
  AppNavigator* _navigator = nullptr;
  std::shared_ptr<detail::RouteCompletion> _completion;
  std::function<bool()> _backHandler;
  QString _name;
};

// A full page.
class PageRoute : public Route {
  Q_OBJECT

 public:
  explicit PageRoute(QWidget* page, const QString& name = {});
  [[nodiscard]] Kind kind() const override { return Kind::page; }
};

}  // namespace brumora
