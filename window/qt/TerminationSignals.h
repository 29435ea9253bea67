/// \file
/// TerminationSignals: SIGTERM, SIGINT and SIGHUP close the program's windows
/// as their close boxes would, so that a session manager, `kill` or Ctrl+C in
/// a terminal ends the program cleanly (the window's close handling runs and
/// the event loop returns) instead of killing it on the spot. Implemented
/// with the window's other host-specific services in Services.cpp.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace zelkarin {

class TerminationSignals final : public QObject {
  Q_OBJECT

 public:
  /// Installs the handlers; at most one object may live at a time. When the
  /// handlers cannot be installed the signals keep their previous action and
  /// Installed() is false.
  explicit TerminationSignals(QObject* parent = nullptr);
  /// Puts the signals' previous actions back.
  ~TerminationSignals() override;

  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  bool Installed() const noexcept { return notifier_ != nullptr; }

 private:
  /// On the window's thread, once per batch of signals: closes every window.
  void Arrived();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zelkarin
