// Writing a whole file so that no reader ever finds it half written, on any
// platform, through the platform's file calls.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kvaro {

// Makes `bytes` the whole content of the file `name`. They go to a new file
// beside it, created under a name that nothing else uses, which takes the
// old file's place only once it is complete and on the disk. Returns whether
// `name` now holds `bytes`; when it does not, the old file is as it was and
// the new one is gone. No other file is touched.
bool ReplaceWholeFile(Platform& platform, const std::string& name, std::string_view bytes);

}  // namespace kvaro
