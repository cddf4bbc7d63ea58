/*
 * Calls the plug-in's exported entry points directly in this process, in the host's order:
 * ResetStats0 once, then CheckCall0 and AddData0 for each contact, then GetResult0. Before the
 * run, the plan's dialog answers are queued on the native platform, and a message sink captures
 * the text of the box captioned Output. Both are cleared at the end, so they do not carry into the
 * next replay.
 */
#include "tools/replay/replay.h"

#include "export/export_context.h"
#include "platform/posix_platform.h"
#include "plugin/entry_points.h"

namespace kvaro::replay {
namespace {

// Arguments the plug-in does not read.
constexpr const char* kUnused = "";
// A null date for the date arguments of AddData0 that the plan holds no value for.
COleDateTime g_unusedDate{0.0, COleDateTime::null};

}  // namespace

void ResetNative(const ReplayPlan& plan, bool exportRun) {
  COleDateTime start{plan.start, COleDateTime::valid}, end{plan.end, COleDateTime::valid};
  const char* u = kUnused;
  ResetStats0(u, exportRun ? 1 : 0, plan.ownCall.c_str(), &start, &end, u, u, u, u, u, u, u, u, u,
              plan.ownPrefix.c_str(), 0, 0, 0, 0.0, 0.0, u, plan.ownRegion.c_str(), u);
}

void AddNative(const ReplayContact& c) {
  const char* u = kUnused;
  COleDateTime time{c.time, COleDateTime::valid};
  AddData0(u, c.call.c_str(), &time, &g_unusedDate, &g_unusedDate, &g_unusedDate, 0, c.freqHz,
           c.mode.c_str(), c.rstSent.c_str(), c.rstReceived.c_str(), c.exchgSent.c_str(),
           c.exchgReceived.c_str(), u, u, u, u, u, u, u, u, u, c.prefix.c_str(), 0, 0, 0, 0.0, 0.0,
           u, c.region.c_str(), u, c.band.c_str(), u);
}

int CheckNative(const ReplayContact& c) {
  const char* u = kUnused;
  // Zeroed buffers for the last two arguments of CheckCall0; whatever is written there is
  // discarded.
  char buffer27[64] = {}, buffer28[64] = {};
  return CheckCall0(c.call.c_str(), 0, 0, c.mode.c_str(), u, u, u, u, u, u, u, u, u,
                    c.prefix.c_str(), 0, 0, 0, 0.0, 0.0, u, u, u, u, u, c.band.c_str(), u, buffer27,
                    buffer28);
}

ReplayOutcome ReplayNative(const ReplayPlan& plan) {
  PosixPlatform& platform = NativePosixPlatform();
  ReplayOutcome out;
  platform.dialogSteps.clear();
  // Each answer becomes one typing step for the entrant dialog, in plan order.
  for (const DialogAnswer& a : plan.dialog)
    platform.dialogSteps.push_back({DialogStep::Type, a.controlId, a.text});
  platform.messageSink = [&out](const std::string& text, const char* caption) {
    // A later Output box replaces the text of an earlier one.
    if (caption && std::string(caption) == "Output") out.output = text;
  };

  ResetNative(plan, plan.exportRun);
  for (const ReplayContact& c : plan.contacts) {
    // Each contact is checked before it is added.
    out.checks.push_back(CheckNative(c));
    AddNative(c);
  }
  int result = 0;
  out.summary = GetResult0(&result);
  out.result = result;
  // An export run counts as exported only when ConfirmsExport accepts the Output text.
  out.exported = plan.exportRun && ConfirmsExport(out.output);
  platform.messageSink = nullptr;
  platform.dialogSteps.clear();
  return out;
}

}  // namespace kvaro::replay
