// Logs by e-mail (mail_intake.cpp).
#pragma once

#include <cstddef>

#include "tools/robot/robot_context.h"

namespace kvaro::robot {

// Takes every message waiting in the Maildir's new/: each is read, its one
// Cabrillo log stored exactly as an upload (the receipt code of an earlier
// log in the subject replaces it), the sender answered through sendmail
// with the receipt or the refusal (never a bounce, an auto-reply or bulk
// mail), and the message moved to cur/. A sender is held to a client's
// bucket of uploads (a message beyond it is moved unread and unanswered). A
// message the store could not take stays for the next round. Returns the
// messages taken.
std::size_t TakeMail(Robot& robot);

}  // namespace kvaro::robot
