#include "engine/text/text_module.h"

#include <vector>

#include "engine/text/click_wait.h"
#include "engine/text/selection.h"
#include "engine/text/text_log.h"
#include "engine/text/text_printer.h"
#include "engine/text/text_window.h"

namespace velk::text {

std::span<const script::CommandEntry> textCommands() {
    static const std::vector<script::CommandEntry> all = [] {
        std::vector<script::CommandEntry> v;
        for (auto part : {textWindowCommands(), waitCommands(), selectionCommands()}) v.insert(v.end(), part.begin(), part.end());
        return v;
    }();
    return all;
}

void resetTextBoot() {
    resetTextWindowBoot();
    resetWaitsBoot();
    resetChoicesBoot();
}

void resetTextRun() {
    resetTextWindowRun();
    resetWaitsRun();
    resetTextLogRun();
    stretchInstant = false;
}

}  // namespace velk::text
