// What a host was last told is what the plug-in holds, when the user and the process both change one
// parameter between two of the adapter's main-thread calls. The sequences are one table for every
// format; each format's adapter test drives them on its fixture plug-in through a Leg, as its host
// and its editor's user would, and checks after the named main-thread calls that the plug-in's value
// and what the host last knew of it through its own read path agree, on the value the sequence owes.
//
// A fixture's parameter takes "steps" (0..127): the value a MIDI controller of that step gives it
// (ValueOf). The user sets it as the editor's controls do (touch, set, release); the process sets it
// in a render from a MIDI controller, either directly on the parameter (as a process following MIDI
// does) or through the settings (as a design pushes a parameter: an edit the host may record).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace userandprocess
{
class Leg
{
public:
    virtual ~Leg() = default;
    virtual double ValueOf(uint8_t step) const = 0;
    virtual double Tolerance() const = 0; // in the parameter's units: the host's precision
    // The user's hold of the parameter's control, and the value the editor puts while holding it.
    virtual void Touch(bool on) = 0;
    virtual void UserSets(uint8_t step) = 0;
    // MIDI that makes the next render set the parameter, then that render.
    virtual void ProcessSets(uint8_t step) = 0;
    virtual void ProcessPushes(uint8_t step) = 0;
    // The host's own change of the parameter from the main thread (its automation playing, or its
    // own control for the parameter), which it knows.
    virtual void HostPlays(uint8_t step) = 0;
    virtual void Render() = 0;
    // The adapter's main-thread call that tells the host what the renders changed (an idle).
    virtual void Idle() = 0;
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0; // the last saved state, as the host restores a preset
    virtual double PluginHolds() = 0;
    // What the host last knew of the parameter through its own read path.
    virtual double HostKnows() = 0;
};

// Runs every sequence, each on a fresh leg, with gtest's assertions (a scoped trace names the
// sequence).
void RunEverySequence(const std::function<std::unique_ptr<Leg>()>& make);
} // namespace userandprocess
