/*
 * Asks the save questions through the message service, turns the answers into calls on
 * CloseActions, and returns false at the first Cancel. No to the combined question discards
 * everything and skips the rest; Yes only leads on to the single questions. Steps already taken
 * stay taken: after Yes to the preferences, Cancel at the script leaves them saved.
 */
#include "viewer/app/close_questions.h"

#include "platform/message_service.h"

namespace trova {

namespace {

constexpr const char* kCaption = "Plotvane";
constexpr std::uint32_t kQuestion = platform::mb::YesNoCancel | platform::mb::IconQuestion;

bool script_unsaved(const UnsavedWork& w)
{
    return w.script_changed && !w.command_text_empty;
}

} // namespace

// Each modified document counts by itself, so two changed documents and nothing else give 2 and
// already bring the combined question.
int UnsavedWork::Kinds() const
{
    return modified_documents + (script_unsaved(*this) ? 1 : 0) + (preferences_changed ? 1 : 0) +
           (toolbar_changed ? 1 : 0);
}

bool QueryCloseQuestions(UnsavedWork work, CloseActions& actions)
{
    platform::MessageService& ask = platform::messages();
    if (work.Kinds() > 1) {
        const int answer = ask.show("Do you want to save ANY changes?", kCaption, kQuestion);
        if (answer == platform::id::Cancel)
            return false;
        if (answer == platform::id::No) {
            actions.DiscardEverything();
            return true;
        }
    }
    if (work.toolbar_changed && !actions.QueryToolBar())
        return false;
    if (work.preferences_changed) {
        const int answer = ask.show("Do you want to save your changes to Trace, Grid, Font,"
                                    "\nand/or Scaling preferences?",
                                    kCaption, kQuestion);
        if (answer == platform::id::Cancel)
            return false;
        if (answer == platform::id::Yes)
            actions.SavePreferences();
    }
    // A changed script whose window is now empty counts as nothing to save.
    if (script_unsaved(work)) {
        const int answer =
            ask.show("Do you want to save the command script before quitting?", "Plotvane Command Window", kQuestion);
        if (answer == platform::id::Cancel)
            return false;
        if (answer == platform::id::Yes)
            actions.SaveScript();
    }
    return true;
}

} // namespace trova
