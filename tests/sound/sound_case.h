// SPDX-License-Identifier: MIT
#pragma once
// A headless game run with its sound written to a WAV file.
#include <charconv>
#include <string>

#include "tests/harness/scenario_case.h"
#include "tests/sound/sound_support.h"
#include "tests/support/games.h"

namespace velk::testing {

struct SoundRun {
    ScenarioResult result;
    AudioOut audio;

    // The engine time of the first trace line that is `line`; -1 if none.
    long timeOf(const std::string& line) const {
        for (const std::string& timed : result.traceTimed) {
            const auto space = timed.find(' ');
            if (space == std::string::npos || timed.compare(space + 1, std::string::npos, line) != 0) continue;
            long ms = -1;
            std::from_chars(timed.data(), timed.data() + space, ms);
            return ms;
        }
        return -1;
    }
};

inline SoundRun runWithSound(ScenarioCase c) {
    const std::filesystem::path out = caseRoot() / (c.name + "-audio.wav");
    c.extraArgs.push_back("--audio-out");
    c.extraArgs.push_back(out.string());
    SoundRun run;
    run.result = runScenario(c);
    run.audio = readAudioOut(out);
    return run;
}

}  // namespace velk::testing
