// The ten exports. Each one only translates the host's arguments into a call
// of the module-wide Plugin; no C++ exception ever crosses into the host.
#include "plugin/entry_points.h"

#include <new>
#include <type_traits>

#include "log/exchange_rule.h"
#include "platform/platform.h"
#include "plugin/plugin.h"

namespace {

// The module-wide objects, created when the library is loaded and destroyed
// when it is unloaded. Creating them may throw (a container allocates), and
// nothing may be thrown out of the loading: should it fail, the exports
// answer as the fallbacks below say.
class LoadedPlugin {
 public:
  LoadedPlugin() noexcept {
    // The Plugin is built in place inside storage_, so the object itself needs no heap; a throwing
    // constructor leaves plugin_ null and nothing to destroy.
    try {
      plugin_ = new (storage_) kvaro::Plugin(kvaro::NativePlatform());
    } catch (...) {
      plugin_ = nullptr;
    }
  }
  ~LoadedPlugin() {
    // A Plugin built by placement new must be destroyed by an explicit destructor call, and only
    // when its construction succeeded.
    if (plugin_) plugin_->~Plugin();
  }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;
  kvaro::Plugin* get() const { return plugin_; }

 private:
  alignas(kvaro::Plugin) unsigned char storage_[sizeof(kvaro::Plugin)];
  kvaro::Plugin* plugin_ = nullptr;
};

// Every guarded export reaches the plug-in only through this one object.
LoadedPlugin g_loaded;

// Runs `body` on the plug-in; if it throws, or the plug-in could not be
// created, the host gets `fallback` instead.
template <typename T, typename Body>
T Guarded(T fallback, Body body) noexcept {
  // With no plug-in the body is not run at all. The fallbacks chosen below are 1 for ResetStats0,
  // AddData0 and RemoveData0, 2 for CheckCall0, and an empty text for GetResult0.
  kvaro::Plugin* plugin = g_loaded.get();
  if (!plugin) return fallback;
  try {
    return body(*plugin);
  } catch (...) {
    return fallback;
  }
}

kvaro::ContactArgs Contact(const char* call, COleDateTime* time, unsigned int freqHz,
                           const char* mode, const char* rstSent, const char* rstReceived,
                           const char* exchgSent, const char* exchgReceived, const char* prefix,
                           const char* region, const char* band) {
  // Aggregate initialisation is positional: this order must follow the fields of ContactArgs.
  // Since most fields are const char*, swapping two would still compile and pass the wrong text.
  return {call,      time,          freqHz, mode,   rstSent, rstReceived,
          exchgSent, exchgReceived, prefix, region, band};
}

}  // namespace

extern "C" {

// Always one set; this export does not touch the plug-in, so it answers even when loading failed.
KVARO_API int KVARO_CDECL GetNumberOfSets(void) { return 1; }

KVARO_API const char* KVARO_CDECL GetSetName(int setNumber) {
  // Any number but 0 gets an empty literal, which stays valid for the host.
  return setNumber == 0 ? kvaro::kSetName : "";
}

KVARO_API void KVARO_CDECL SetupSet0(void) {
  // The return value is discarded; Guarded only needs some type, so a throw from Setup is silently
  // dropped.
  Guarded(0, [](kvaro::Plugin& plugin) {
    plugin.Setup();
    return 0;
  });
}

KVARO_API int KVARO_CDECL ResetStats0(const char*, int exportFlag, const char* ownCall,
                                      COleDateTime* start, COleDateTime* end, const char*,
                                      const char*, const char*, const char*, const char*,
                                      const char*, const char*, const char*, const char*,
                                      const char* ownPrefix, int, int, int, double, double,
                                      const char*, const char* ownRegion, const char*) {
  return Guarded(1, [&](kvaro::Plugin& plugin) {
    // RunStart is filled positionally: exportFlag, ownCall, start, end, ownPrefix, ownRegion. The
    // other host arguments are not used.
    return plugin.ResetStats({exportFlag, ownCall, start, end, ownPrefix, ownRegion});
  });
}

KVARO_API int KVARO_CDECL AddData0(const char*, const char* call, COleDateTime* time, COleDateTime*,
                                   COleDateTime*, COleDateTime*, unsigned int, unsigned int freqHz,
                                   const char* mode, const char* rstSent, const char* rstReceived,
                                   const char* exchgSent, const char* exchgReceived, const char*,
                                   const char*, const char*, const char*, const char*, const char*,
                                   const char*, const char*, const char*, const char* prefix, int,
                                   int, int, double, double, const char*, const char* region,
                                   const char*, const char* band, const char*) {
  return Guarded(1, [&](kvaro::Plugin& plugin) {
    // freqHz is the second of the two unsigned arguments; the first, the unnamed dates and the
    // other unnamed texts are not used.
    return plugin.AddData(Contact(call, time, freqHz, mode, rstSent, rstReceived, exchgSent,
                                  exchgReceived, prefix, region, band));
  });
}

KVARO_API int KVARO_CDECL RemoveData0(const char*, const char* call, COleDateTime*, COleDateTime*,
                                      COleDateTime*, COleDateTime*, unsigned int, unsigned int,
                                      const char* mode, const char*, const char*,
                                      const char* exchgSent, const char* exchgReceived, const char*,
                                      const char*, const char*, const char*, const char*,
                                      const char*, const char*, const char*, const char*,
                                      const char*, int, int, int, double, double, const char*,
                                      const char*, const char*, const char* band, const char*) {
  // Only the callsign, mode, band and the two exchanges matter for a removal.
  return Guarded(1, [&](kvaro::Plugin& plugin) {
    // Plugin::RemoveData answers 0 when either exchange is empty; it never reads the null time or
    // the zero frequency.
    return plugin.RemoveData(Contact(call, nullptr, 0, mode, nullptr, nullptr, exchgSent,
                                     exchgReceived, nullptr, nullptr, band));
  });
}

KVARO_API int KVARO_CDECL CheckCall0(const char* call, unsigned int, unsigned int, const char* mode,
                                     const char*, const char*, const char*, const char*,
                                     const char*, const char*, const char*, const char*,
                                     const char*, const char* prefix, int, int, int, double, double,
                                     const char*, const char*, const char*, const char*,
                                     const char*, const char* band, const char*, char*, char*) {
  return Guarded(2, [&](kvaro::Plugin& plugin) {
    // The CallCheckResult value goes to the host as a plain int. The two trailing char* buffers
    // are left untouched, and 2 is answered when the plug-in is missing or throws.
    return static_cast<int>(plugin.CheckCall(call, mode, prefix, band));
  });
}

// Always 1 and without the plug-in, so it answers even when loading failed.
KVARO_API int KVARO_CDECL GetExchgCount0(const char*, const char*, const char*) { return 1; }

KVARO_API int KVARO_CDECL IsValidExchg0(const char* exchange, const char*, const char*, const char*,
                                        int, int, int) {
  // Not guarded: it needs no plug-in, and a null exchange is checked as empty text.
  return kvaro::IsValidExchange(exchange ? exchange : "") ? 1
                                                          : 0;  // reads the text only: cannot throw
}

KVARO_API const char* KVARO_CDECL GetResult0(int* result) {
  // The returned text is the plug-in's own string, valid until the next GetResult0 rebuilds it or
  // the library is unloaded; the fallback is a literal with static storage.
  return Guarded<const char*>("", [&](kvaro::Plugin& plugin) { return plugin.GetResult(result); });
}

}  // extern "C"

// The definitions above must keep the exact argument lists the host calls with.
static_assert(std::is_same_v<decltype(&GetNumberOfSets), GetNumberOfSetsFn>);
static_assert(std::is_same_v<decltype(&GetSetName), GetSetNameFn>);
static_assert(std::is_same_v<decltype(&SetupSet0), SetupSet0Fn>);
static_assert(std::is_same_v<decltype(&ResetStats0), ResetStats0Fn>);
// AddData0Fn and RemoveData0Fn are one type, so these two checks tie both exports to the same
// 33-argument list.
static_assert(std::is_same_v<decltype(&AddData0), AddData0Fn>);
static_assert(std::is_same_v<decltype(&RemoveData0), RemoveData0Fn>);
static_assert(std::is_same_v<decltype(&CheckCall0), CheckCall0Fn>);
static_assert(std::is_same_v<decltype(&GetExchgCount0), GetExchgCount0Fn>);
static_assert(std::is_same_v<decltype(&IsValidExchg0), IsValidExchg0Fn>);
static_assert(std::is_same_v<decltype(&GetResult0), GetResult0Fn>);
