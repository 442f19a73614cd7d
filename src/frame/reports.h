// The reports that do not go through Kp_ReportErr, for the parts of the library whose rules
// name a message or a legacy code of their own. Each is made at level 8 under report number
// 0x110000 + site.
#pragma once

#include <cstdint>

#include "frame/messages.h"
#include "frame/sites.h"

namespace K {

// The localized text of a message of the library's table.
const char* MessageText(Message message);

// Reports the message's text as the whole report.
void ReportMessage(Site site, Message message);

// Reports with a legacy code and `text` (may be null); returns the reporter's result.
int32_t ReportLegacy(Site site, int32_t legacyCode, const char* text);

}  // namespace K
