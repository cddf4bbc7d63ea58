/*
 * Wraps one loaded module of the plug-in. Load fills the module handle, and every other call needs
 * it to have succeeded. Resolve then checks each entry of kExportNames under its plain and its
 * decorated name, and Exports builds the typed table of function pointers under either naming. The
 * copy operations are deleted and the destructor frees the module, so each successful Load is
 * matched by exactly one FreeLibrary.
 */
#include "tools/host/plugin_library.h"

namespace host {

PluginLibrary::~PluginLibrary() {
  if (module_) FreeLibrary(module_);
}

bool PluginLibrary::Load(const std::string& path, std::string& error) {
  module_ = LoadLibraryA(path.c_str());
  if (!module_) {
    // GetLastError is read right after the failed LoadLibraryA, before the string building can
    // call anything that might change it.
    error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

bool PluginLibrary::Resolve(std::vector<ExportResolution>& table, std::string& error) const {
  table.clear();
  bool complete = true;
  for (const kvaro::ExportName& name : kvaro::kExportNames) {
    ExportResolution r{name, GetProcAddress(module_, name.plain),
                       GetProcAddress(module_, name.decorated)};
    // A pair counts only when both names resolve and give one address. For example, a plain name
    // found and a decorated name missing fails the check.
    if (!r.plain || !r.decorated || r.plain != r.decorated) {
      // Only the first failing export is named in `error`. Every export still goes into the table,
      // so a caller can list all of them.
      if (complete)
        error = std::string("export ") + name.plain +
                " does not resolve to one function under both names";
      complete = false;
    }
    table.push_back(r);
  }
  return complete;
}

PluginExports PluginLibrary::Exports(bool decoratedNames) const {
  // GetProcAddress gives every export one generic type; the cast goes through
  // void (*)(void), the type that stands for any function.
  const auto find = [&]<typename Fn>(int index, Fn& out) {
    const kvaro::ExportName& name = kvaro::kExportNames[index];
    // A name that does not resolve leaves a null pointer in that slot; Resolve is what rejects
    // such a library beforehand.
    FARPROC proc = GetProcAddress(module_, decoratedNames ? name.decorated : name.plain);
    out = reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(proc));
  };
  // The order of kExportNames.
  PluginExports e;
  // Each index must match the position of that export in kExportNames, because the index picks the
  // name that is looked up.
  find(0, e.GetNumberOfSets);
  find(1, e.GetSetName);
  find(2, e.SetupSet0);
  find(3, e.ResetStats0);
  find(4, e.AddData0);
  find(5, e.RemoveData0);
  find(6, e.CheckCall0);
  find(7, e.GetExchgCount0);
  find(8, e.IsValidExchg0);
  find(9, e.GetResult0);
  return e;
}

}  // namespace host
