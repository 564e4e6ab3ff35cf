// Notifications (placeholder until they land).
#include "app/notify.h"

#include "app/inet.h"

namespace zuduze {

Notifier::Notifier(TTY& w) : w_(w) {}
void Notifier::ShowStatus(const std::string&) {}
void Notifier::OnTimer8() { w_.Timer8.SetEnabled(false); }
void Notifier::OnTimer4() { w_.Timer4.SetEnabled(false); }
void Notifier::Command5Click() { w_.showMinimized(); }
void Notifier::NotificationStep(const std::string&) {}

}  // namespace zuduze
