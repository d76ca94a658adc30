// The headless runner: the machine on a virtual clock, input from a script, screenshots as
// PNG files rendered from the machine's own screen.
//
// The runner is the machine's HostLink. Whenever the program waits with nothing pending it
// is asked to idle, and it then either carries out the next script command (one input
// command a turn, so the program handles each before the next), or lets one tick of the
// virtual clock pass (`ticks`, `idle`), so a program waiting on time always moves on. When
// the script is used up, the runner lets the program settle as `idle` does, takes the final
// screenshot and ends the program through its exit procedures.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/Script.h"
#include "platform/core/Machine.h"

namespace pane {

// Renders the machine's current screen into a PNG file (pHYs from the mode's 4:3 display
// size). False with a message when there is no screen or the file cannot be written.
bool SaveScreenshot(const std::string& path, std::string* error);

class HeadlessRunner : public HostLink {
 public:
  // Ticks without a change on the screen after which the program counts as waiting for
  // input, and the most ticks one `idle` lets pass.
  static constexpr int kQuietTicks = 18;
  static constexpr int kSettleLimit = 18 * 60;

  HeadlessRunner(std::unique_ptr<ScriptSource> source, std::string finalScreenshot);
  HeadlessRunner(std::vector<ScriptStep> steps, std::string finalScreenshot)
      : HeadlessRunner(std::make_unique<ScriptSteps>(std::move(steps)), std::move(finalScreenshot)) {}
  void Idle(double seconds) override;

  // True once the script was used up and the runner ended the program.
  bool scriptEnded() const { return scriptEnded_; }
  // True when the script could not be read on (a line gone bad since it was checked).
  bool scriptFailed() const { return scriptFailed_; }
  // Screenshots that could not be written.
  const std::vector<std::string>& errors() const { return errors_; }
  // Writes the final screenshot (when one was asked for and not yet taken).
  void FinalScreenshot();

 private:
  bool SettleStep();  // one turn of settling: true while it goes on (a tick was let pass)
  void StartSettle();
  void Run(const ScriptStep& s);
  void Screenshot(const std::string& path);

  std::unique_ptr<ScriptSource> source_;
  std::string finalScreenshot_;
  bool finalTaken_ = false;
  uint32_t ticksLeft_ = 0;
  bool settling_ = false, ending_ = false;
  uint64_t lastVersion_ = 0;
  int quiet_ = 0, settled_ = 0;
  bool scriptEnded_ = false, scriptFailed_ = false, closed_ = false;
  int afterEnd_ = 0;
  std::vector<std::string> errors_;
};

// Exit status when a screenshot or a window's recording could not be written (the error
// names the file).
constexpr int kScreenshotFailedStatus = 4;

// Runs the program headless on a machine of the given configuration (the options make its
// clock virtual unless a real one is asked for; then ticks are waited for). The exit status:
// the program's; 3 when the script ended first ("script ended before the program" on
// standard error); 2 when the script could not be read on; 4 when a screenshot could not be
// written (that wins over 0 and 3).
int RunHeadless(MachineConfig config, std::unique_ptr<ScriptSource> source,
                const std::string& screenshot, const std::function<void()>& program);
inline int RunHeadless(MachineConfig config, std::vector<ScriptStep> steps,
                       const std::string& screenshot, const std::function<void()>& program) {
  return RunHeadless(std::move(config), std::make_unique<ScriptSteps>(std::move(steps)), screenshot,
                     program);
}

}  // namespace pane
