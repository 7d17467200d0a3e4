// SPDX-License-Identifier: MIT
#include "platform/message_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/encoding.h"

namespace velk::platform {
namespace {

using K = ScriptAction::Kind;

// EXPECT_TRUE lets the test run on after a bad script: the parser's own error text is shown and an
// empty list comes back. A test that indexes into the result has to check its size first, with an
// ASSERT, or it would read past the end.
std::vector<ScriptAction> parse(std::string_view text) {
    std::string error;
    auto actions = parseInputScript(text, error);
    EXPECT_TRUE(actions.has_value()) << error;
    return actions ? *actions : std::vector<ScriptAction>{};
}

// Every message available at `now`.
std::vector<Message> drain(MessageSource& s, std::uint32_t now) {
    // The clock stands still at `now` while take is asked again and again, so one call can run
    // through several script actions. It stops at the first look that gives nothing, even if
    // actions are left behind that look, as after a seed.
    std::vector<Message> out;
    while (auto m = s.take(now)) out.push_back(*m);
    return out;
}

std::vector<MessageKind> kinds(const std::vector<Message>& ms) {
    std::vector<MessageKind> k;
    for (const auto& m : ms) k.push_back(m.kind);
    return k;
}

TEST(InputScript, ParsesEveryAction) {
    auto a = parse(
        "# a comment\n"
        "click 10 20\n"
        "click\r\n"
        "  rclick 5 6\n"
        "move 1 2\n"
        "wheel -2\n"
        "key enter\n"
        "hold ctrl\n"
        "release ctrl\n"
        "type  こんにちは world\n"
        "answer no\n"
        "menu 40002\n"
        "wait 250\n"
        "\n"
        "screenshot title\n"
        "close\n");
    ASSERT_EQ(a.size(), 14u);
    EXPECT_EQ(a[0].kind, K::Click);
    EXPECT_TRUE(a[0].hasPosition);
    EXPECT_EQ(a[0].x, 10);
    EXPECT_EQ(a[0].y, 20);
    EXPECT_EQ(a[0].line, 2);
    // This line ends in a carriage return and a line feed. The carriage return must count as
    // blank, or it would be read as part of the word or as a position.
    EXPECT_FALSE(a[1].hasPosition);
    EXPECT_EQ(a[2].kind, K::RClick);
    EXPECT_EQ(a[3].kind, K::Move);
    EXPECT_EQ(a[4].value, -2);
    EXPECT_EQ(a[5].value, KeyEnter);
    EXPECT_EQ(a[6].value, KeyCtrl);
    EXPECT_EQ(a[7].kind, K::Release);
    // The blanks between `type` and its text are dropped, both of them here, while the blank
    // inside the text is kept.
    EXPECT_EQ(a[8].text, "こんにちは world");
    EXPECT_EQ(a[9].value, 0);
    EXPECT_EQ(a[10].value, 40002);
    EXPECT_EQ(a[11].value, 250);
    EXPECT_EQ(a[12].text, "title");
    EXPECT_EQ(a[13].kind, K::Close);
    EXPECT_EQ(a[13].line, 16);
}

TEST(InputScript, LinesOfOtherWhiteSpaceAndTypeWithoutText) {
    // Found by fuzzing: a line of only a vertical tab or a form feed read a
    // word that was not there, and "type " with nothing behind the blank
    // threw out of the parser.
    const auto a = parse("\v\nclick\n \f \r\ntype \ntype\t\t\ntype\n\f\vkey a\n");
    // Seven lines, of which the first and third hold only white space and give no action. The
    // three `type` lines are actions with empty text, and the last line's leading form feed and
    // vertical tab are skipped like blanks.
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].kind, K::Click);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(a[static_cast<std::size_t>(i)].kind, K::Type) << i;
        EXPECT_EQ(a[static_cast<std::size_t>(i)].text, "") << i;
    }
    EXPECT_EQ(a[4].value, static_cast<int>('a'));
    EXPECT_EQ(a[4].line, 7);
}

TEST(InputScript, RejectsBadLinesNamingTheLine) {
    // Each script is paired with a fragment its error must contain, so the rest of the wording is
    // free here. 4294967296 is one more than an unsigned 32-bit seed can hold, and `at 5 click`
    // fails because a time and its action stand on separate lines.
    const std::pair<const char*, const char*> cases[] = {
        {"click 1", "line 1"},         {"click a b", "bad position"}, {"move", "line 1"},
        {"wheel", "wheel takes N"},    {"key", "one key"},            {"key nosuchkey", "unknown key"},
        {"answer maybe", "yes or no"}, {"menu x", "menu takes"},      {"wait -5", "wait takes MS"},
        {"screenshot", "NAME"},        {"close now", "nothing"},      {"jump 3", "unknown action"},
        {"click\nkey f13", "line 2"},
        {"seed", "seed takes N"},      {"seed -1", "seed takes N"},   {"seed 4294967296", "0 to 4294967295"},
        {"seed 12x", "seed takes N"},  {"seed 1 2", "seed takes N"},  {"at", "at takes MS"},
        {"at -5", "at takes MS"},      {"at 5 click", "at takes MS"}, {"clock", "clock takes MS"},
        {"clock -1", "clock takes MS"}, {"clock soon", "clock takes MS"}, {"reload 0.txt", "reload takes nothing"},
    };
    for (const auto& [text, why] : cases) {
        std::string error;
        EXPECT_FALSE(parseInputScript(text, error).has_value()) << text;
        EXPECT_NE(error.find(why), std::string::npos) << text << ": " << error;
    }
}

TEST(InputScript, ABadLineIsToldByItsNumberAmongAllLines) {
    // Comments, blank lines and line breaks of either kind count; the first
    // bad line stops the parse, whatever follows it.
    const std::string before = "# set up\r\nclick\n\n  \t\r\n\v\n    # indented\n";  // lines 1 to 6
    const std::pair<const char*, const char*> cases[] = {
        {"click 1", "click takes X Y"},
        {"rclick 1 2 3", "rclick takes X Y"},
        {"move", "move takes X Y"},
        {"move 1 y", "bad position"},
        {"wheel 1 2", "wheel takes N"},
        {"key", "key takes one key"},
        {"hold a b", "hold takes one key"},
        {"release f13", "unknown key 'f13'"},
        {"answer", "answer takes yes or no"},
        {"menu 1.5", "menu takes an ID"},
        {"wait 10ms", "wait takes MS"},
        {"screenshot a b", "screenshot takes NAME"},
        {"message", "message takes N"},
        {"seed 4294967296", "seed takes N (0 to 4294967295)"},
        {"at -1", "at takes MS"},
        {"clock 1 2", "clock takes MS"},
        {"close now", "close takes nothing"},
        {"Click 1 2", "unknown action 'Click'"},
        {"\tjump#3 here", "unknown action 'jump#3'"},
    };
    for (const auto& [bad, why] : cases) {
        std::string error;
        EXPECT_FALSE(parseInputScript(before + bad + "\r\nclick\nkey nosuchkey\n", error).has_value()) << bad;
        EXPECT_EQ(error, std::string("line 7: ") + why);
    }
}

TEST(InputScript, TimesAndSeeds) {
    auto a = parse("seed 4294967295\nseed 0\nat 1500\nclick 1 2\nclock 1620\n");
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].kind, K::Seed);
    // The same field carries negative numbers, such as a wheel turn of -2, so the seed is compared
    // by its 32 bits read as unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(a[0].value), 4294967295u);
    EXPECT_EQ(a[1].value, 0);
    EXPECT_EQ(a[2].kind, K::At);
    EXPECT_EQ(a[2].value, 1500);
    EXPECT_EQ(a[4].kind, K::Clock);
    EXPECT_EQ(a[4].value, 1620);
}

// A recording writes its actions with scriptLine: each line parses back to
// itself.
TEST(InputScript, ActionsWrittenAsLinesReadBackTheSame) {
    const char* lines[] = {
        "click 10 20", "click",          "rclick 0 479",   "move -3 7",     "wheel -2",      "key enter",
        "key a",       "key #",          "key f12",        "key pagedown",  "hold ctrl",     "release alt",
        "type",        "type 山田 太郎", "answer yes",     "answer no",     "menu 40002",    "wait 250",
        "screenshot x", "close",         "message 1034",   "seed 4294967295", "seed 7",      "at 0",
        "clock 123456", "reload",        "back",           "forward",       "scene",         "quicksave",
        "quickload",    "continue",
    };
    // The lines must already be in the form scriptLine writes, because the texts are compared
    // exactly. That covers a click without a position, a `type` without a trailing blank, and the
    // largest seed, which must be written as an unsigned number and not as -1.
    for (const char* line : lines) {
        auto a = parse(line);
        ASSERT_EQ(a.size(), 1u) << line;
        EXPECT_EQ(scriptLine(a[0]), line);
    }
    // The other direction of the name lookup: no key has the empty name, just as the empty name
    // gives KeyNone in the next test.
    EXPECT_EQ(keyName(KeyNone), "");
    EXPECT_EQ(keyName(KeyF1), "f1");
}

TEST(InputScript, KeyNames) {
    // A character key has its character as its code. The function keys have codes of their own,
    // and a number outside their range, such as f0, gives KeyNone instead of a neighbouring code.
    EXPECT_EQ(keyFromName("a"), static_cast<Key>('a'));
    EXPECT_EQ(keyFromName("f1"), KeyF1);
    EXPECT_EQ(keyFromName("f12"), KeyF12);
    EXPECT_EQ(keyFromName("f0"), KeyNone);
    EXPECT_EQ(keyFromName("pagedown"), KeyPageDown);
    EXPECT_EQ(keyFromName(""), KeyNone);
}

TEST(MessageSource, PlayerActionsWaitUntilTheEngineWaitsForThePlayer) {
    // The second argument says that a script plays the part of the player. With true, a script
    // that is used up gives EndOfInput at a wait for the player; with false, as in the test
    // without a script, no end is ever reported.
    MessageSource s(parse("move 3 4\nclick 10 20\nkey a\n"), true);
    // The move is no player action: it comes at once; the click does not.
    auto first = drain(s, 0);
    ASSERT_EQ(kinds(first), std::vector<MessageKind>{MessageKind::MouseMove});
    EXPECT_EQ(first[0].x, 3);
    EXPECT_TRUE(drain(s, 1000).empty());

    s.waitingForPlayer();
    auto click = drain(s, 1000);
    // One click is three messages. The move comes first, so the pointer is already at 10, 20 when
    // the button goes down, and it stays there for the key that follows.
    ASSERT_EQ(kinds(click),
              (std::vector<MessageKind>{MessageKind::MouseMove, MessageKind::LButtonDown, MessageKind::LButtonUp}));
    EXPECT_EQ(click[2].x, 10);
    EXPECT_EQ(click[2].y, 20);
    // One wait, one action: the key waits for the next.
    EXPECT_TRUE(drain(s, 1000).empty());
    s.waitingForPlayer();
    auto key = drain(s, 1000);
    ASSERT_EQ(kinds(key), (std::vector<MessageKind>{MessageKind::KeyDown, MessageKind::Char, MessageKind::KeyUp}));
    EXPECT_EQ(key[1].value, 'a');
    EXPECT_EQ(key[1].x, 10);  // at the pointer
}

TEST(MessageSource, WaitHoldsBackTheNextAction) {
    MessageSource s(parse("wait 100\nmenu 40019\n"), true);
    EXPECT_TRUE(drain(s, 50).empty());  // the wait starts at 50
    EXPECT_TRUE(drain(s, 149).empty());
    // The wait is counted from the first look, not from the making of the source: 50 + 100 = 150,
    // and the action comes at that very millisecond. A menu command needs no waitingForPlayer
    // call, so the time alone held it back.
    auto m = drain(s, 150);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].kind, MessageKind::Command);
    EXPECT_EQ(m[0].value, 40019);
}

TEST(MessageSource, EndOfInputOnceWhenTheScriptIsUsedUpAndThePlayerIsAwaited) {
    MessageSource s(parse("menu 1\n"), true);
    EXPECT_EQ(kinds(drain(s, 0)), std::vector<MessageKind>{MessageKind::Command});
    EXPECT_TRUE(drain(s, 0).empty());  // used up, but nobody waits
    s.waitingForPlayer();
    // The end needs two things together: no action left, and an engine that waits for the player.
    // It is given once; the further wait below brings nothing, so a caller must not count on
    // seeing it again.
    EXPECT_EQ(kinds(drain(s, 0)), std::vector<MessageKind>{MessageKind::EndOfInput});
    s.waitingForPlayer();
    EXPECT_TRUE(drain(s, 0).empty());
}

TEST(MessageSource, AnInterruptibleWaitTakesPlayerActionsButNeverEndsTheRun) {
    MessageSource s(parse("click 3 4\n"), true);
    // With false the wait still lets a player action through but may not end the run. The plain
    // call at the end of the test is what turns the used-up script into EndOfInput.
    s.waitingForPlayer(false);
    EXPECT_EQ(kinds(drain(s, 0)),
              (std::vector<MessageKind>{MessageKind::MouseMove, MessageKind::LButtonDown, MessageKind::LButtonUp}));
    s.waitingForPlayer(false);
    EXPECT_TRUE(drain(s, 0).empty()) << "used up during a delay: the run goes on";
    s.waitingForPlayer();
    EXPECT_EQ(kinds(drain(s, 0)), std::vector<MessageKind>{MessageKind::EndOfInput});
}

TEST(MessageSource, WithoutAScriptOnlyPostedMessagesAndTimers) {
    MessageSource s({}, false);
    s.waitingForPlayer();
    EXPECT_TRUE(drain(s, 0).empty());  // no EndOfInput for a real player
    s.startTimer(1, 100, 0);
    Message posted;
    posted.kind = MessageKind::Paint;
    s.post(posted);
    // At 99 the posted message comes alone, since the timer started at 0 with a period of 100 is
    // not due until 100. After that tick, 150 is too early for the next, and a look at 205 finds
    // exactly one.
    EXPECT_EQ(kinds(drain(s, 99)), std::vector<MessageKind>{MessageKind::Paint});
    auto tick = drain(s, 100);
    ASSERT_EQ(kinds(tick), std::vector<MessageKind>{MessageKind::Timer});
    EXPECT_EQ(tick[0].value, 1);
    EXPECT_TRUE(drain(s, 150).empty());
    EXPECT_EQ(drain(s, 205).size(), 1u);
    s.stopTimer(1);
    EXPECT_TRUE(drain(s, 1000).empty());
    EXPECT_FALSE(s.takeAnswer().has_value());
}

TEST(MessageSource, AnIdleWaitLastsUntilTheNextTickOrTheEndOfAScriptedWait) {
    // `due` is a distance from `now` in milliseconds, not a time on the clock, and no value means
    // that nothing lies ahead. A null script also makes the source one without a script, through
    // the constructor's second argument.
    struct DueCase {
        const char* what;
        const char* script;  // nothing: a real player
        std::vector<std::pair<std::uint32_t, std::uint32_t>> timers;  // period, started at
        std::uint32_t now;
        std::optional<std::uint32_t> due;
    };
    // Two timers: the first ticks at 100, the second at 10 + 40 = 50, so at 20 the nearer is 30
    // away. The scripted wait starts at 50 and ends at 150, which is 90 from 60; a timer of 20
    // started at 50 ticks at 70 and shortens that to 10.
    const DueCase cases[] = {
        {"nothing ahead", nullptr, {}, 30, std::nullopt},
        {"a timer", nullptr, {{100, 0}}, 30, 70},
        {"the nearer of two timers", nullptr, {{100, 0}, {40, 10}}, 20, 30},
        {"a tick missed", nullptr, {{100, 0}}, 250, 0},
        // Started 16 ms before the clock wraps: the tick is 16 ms after it.
        {"across the clock's wrap", nullptr, {{32, 0xFFFFFFF0u}}, 0xFFFFFFF8u, 24},
        {"a scripted wait", "wait 100\nmenu 40019\n", {}, 60, 90},
        {"a scripted wait behind a timer", "wait 100\nmenu 40019\n", {{20, 50}}, 60, 10},
    };
    for (const DueCase& c : cases) {
        MessageSource s(c.script ? parse(c.script) : std::vector<ScriptAction>{}, c.script != nullptr);
        // A scripted wait starts at the first look at the queue.
        if (c.script) {
            EXPECT_TRUE(drain(s, 50).empty()) << c.what;
        }
        for (const auto& [period, start] : c.timers) s.startTimer(static_cast<int>(period), period, start);
        // Asked before the looks below, because a look that takes the tick would change what is
        // due next.
        EXPECT_EQ(s.msUntilDue(c.now), c.due) << c.what;
        // Without a due time there is nothing to dereference below, so the case ends here.
        if (!c.due) continue;
        // Nothing comes before then, and something comes then.
        if (*c.due > 0) {
            // The sum is unsigned and wraps with the clock: 0xFFFFFFF8 + 24 is 0x10, the tick's
            // own time. A due of 0 has to skip this check, since a missed tick was already there a
            // millisecond before `now`.
            EXPECT_TRUE(drain(s, c.now + *c.due - 1).empty()) << c.what;
        }
        EXPECT_FALSE(drain(s, c.now + *c.due).empty()) << c.what;
    }
}

TEST(MessageSource, AnActionAtItsTimeComesWithoutAPlayerWait) {
    MessageSource s(parse("at 100\nclick 5 6\nat 100\nkey a\nat 130\nwheel 1\n"), true);
    EXPECT_TRUE(drain(s, 99).empty());
    // The answer follows from the time handed in, 100 - 90, even though the look before it was at
    // 99.
    EXPECT_EQ(s.msUntilDue(90), 10u);
    // Due, and no wait for the player: the click, then at the same
    // millisecond the key, one action a look at an empty queue.
    ASSERT_EQ(kinds(drain(s, 100)), (std::vector<MessageKind>{MessageKind::MouseMove, MessageKind::LButtonDown,
                                                              MessageKind::LButtonUp, MessageKind::KeyDown,
                                                              MessageKind::Char, MessageKind::KeyUp}));
    EXPECT_TRUE(drain(s, 129).empty());
    // A look past the time takes it as well.
    EXPECT_EQ(kinds(drain(s, 500)), std::vector<MessageKind>{MessageKind::Wheel});
}

TEST(MessageSource, SeedsAndClockJumps) {
    struct Case {
        const char* what;
        const char* script;
        std::optional<std::uint32_t> bootSeed;  // what the first boot takes
    };
    const Case cases[] = {
        {"none", "click\n", std::nullopt},
        {"at the top", "seed 9\nclick\n", 9u},
        {"the last of several at the top", "seed 9\nseed 11\nclick\n", 11u},
        {"behind an action: for a later boot", "click\nseed 9\n", std::nullopt},
    };
    for (const Case& c : cases) {
        MessageSource s(parse(c.script), true);
        // The first boot takes its seed before any look at the queue. Only seeds ahead of every
        // other action count for it, and the last of them wins: 9 then 11 gives 11.
        EXPECT_EQ(s.takeSeed(), c.bootSeed) << c.what;
    }
    // A seed met while the run goes on is the next boot's; that look gives nothing.
    MessageSource later(parse("menu 1\nseed 42\nmenu 2\n"), true);
    // The look that meets the seed gives no message, so drain stops there and the second command
    // stays for the drain after it. The seed is by then ready for takeSeed.
    EXPECT_EQ(kinds(drain(later, 0)), std::vector<MessageKind>{MessageKind::Command});
    EXPECT_EQ(later.takeSeed(), 42u);
    EXPECT_EQ(kinds(drain(later, 0)), std::vector<MessageKind>{MessageKind::Command});

    MessageSource jump(parse("at 40\nclock 95\n"), true);
    EXPECT_TRUE(drain(jump, 39).empty());
    EXPECT_FALSE(jump.takeClockJump().has_value());
    // A clock jump is no message. The look only stores it, and the caller has to fetch it with
    // takeClockJump, which hands it out once.
    EXPECT_TRUE(drain(jump, 40).empty());
    EXPECT_EQ(jump.takeClockJump(), 95u);
    EXPECT_FALSE(jump.takeClockJump().has_value());  // once
}

TEST(MessageSource, AnOpenScriptEndsOnlyOnceClosed) {
    MessageSource s({}, true);
    // An open script may still grow, so having no actions left is not yet its end, and the wait
    // below gives no EndOfInput.
    s.keepScriptOpen();
    s.waitingForPlayer();
    EXPECT_TRUE(drain(s, 0).empty());
    ScriptAction at;
    at.kind = K::At;
    at.value = 1;
    ScriptAction menu;
    menu.kind = K::Menu;
    menu.value = 7;
    s.append(at);
    s.append(menu);
    EXPECT_EQ(s.waitingActions(), 2u);
    s.closeScript();
    // What was appended comes first, then the end.
    s.waitingForPlayer();
    EXPECT_EQ(kinds(drain(s, 1)), std::vector<MessageKind>{MessageKind::Command});
    // Both actions count as taken, although `at` gave no message of its own. waitingActions
    // counted it in the same way before.
    EXPECT_EQ(s.taken(), 2u);
    s.waitingForPlayer();
    EXPECT_EQ(kinds(drain(s, 1)), std::vector<MessageKind>{MessageKind::EndOfInput});
}

TEST(MessageSource, AnswersAndTypedTextGoToDialogsOnly) {
    MessageSource s(parse("answer no\ntype abc\nanswer yes\n"), true);
    // A dialog's question looks only at the next action. One of the wrong kind gives nothing and
    // stays in its place, which is why the answer can still be taken on the following line.
    EXPECT_FALSE(s.takeTypedText().has_value());  // the next action is an answer
    EXPECT_EQ(s.takeAnswer(), std::optional<bool>(false));
    EXPECT_FALSE(s.takeAnswer().has_value());
    EXPECT_EQ(s.takeTypedText(), std::optional<std::string>("abc"));
    // A stray answer while the engine waits for a click is dropped, with a word.
    s.waitingForPlayer();
    EXPECT_TRUE(drain(s, 0).empty());
    EXPECT_NE(s.takeWarning().find("line 3"), std::string::npos);
    // Reading the warning clears it, so each is told once.
    EXPECT_TRUE(s.takeWarning().empty());
}

TEST(MessageSource, HeldKeysAndAltRelease) {
    MessageSource s(parse("hold alt\nrelease alt\nhold ctrl\n"), true);
    // Alt let go without another key is a system key message, as on Windows, while its press is a
    // plain KeyDown. Holding and releasing need no wait for the player, so all three come in one
    // drain.
    EXPECT_EQ(kinds(drain(s, 0)), (std::vector<MessageKind>{MessageKind::KeyDown, MessageKind::SysKeyUp,
                                                             MessageKind::KeyDown}));
    EXPECT_FALSE(s.keyHeld(KeyAlt));
    EXPECT_TRUE(s.keyHeld(KeyCtrl));
}

// The player's own commands are menu commands that come at a wait, as a
// click does; Backspace (Shift: forward), F5 and F9 are those commands, the
// function keys only while the game does not take them.
TEST(MessageSource, ThePlayersCommandsComeAtAWaitAndTheirKeysGiveThem) {
    struct Case {
        const char* script;
        bool functionKeysToGame;
        MessageKind kind;
        int value;
    } cases[] = {
        {"back\n", false, MessageKind::Command, 40130},
        {"quickload\n", false, MessageKind::Command, 40134},
        {"key backspace\n", false, MessageKind::Command, 40130},
        {"hold shift\nkey backspace\n", false, MessageKind::Command, 40131},
        {"key f5\n", false, MessageKind::Command, 40133},
        {"key f9\n", false, MessageKind::Command, 40134},
        {"key f5\n", true, MessageKind::KeyDown, KeyF1 + 4},
        {"key backspace\n", true, MessageKind::Command, 40130},
        {"key f4\n", false, MessageKind::KeyDown, KeyF1 + 3},
    };
    for (const Case& c : cases) {
        MessageSource s(parse(c.script), true);
        s.setFunctionKeysToGame(c.functionKeysToGame);
        std::vector<Message> early = drain(s, 0);  // a `hold` needs no wait
        // Only the script with `hold shift` has a message here, the KeyDown of Shift. That held
        // key is what turns Backspace from back, 40130, into forward, 40131.
        EXPECT_TRUE(early.empty() || early.back().kind == MessageKind::KeyDown) << c.script;
        EXPECT_TRUE(drain(s, 10).empty()) << c.script << ": before a wait";
        s.waitingForPlayer();
        std::vector<Message> got = drain(s, 20);
        ASSERT_FALSE(got.empty()) << c.script;
        EXPECT_EQ(got.front().kind, c.kind) << c.script;
        EXPECT_EQ(got.front().value, c.value) << c.script;
        // A command is the whole of it: no key press is left held behind.
        if (c.kind == MessageKind::Command) {
            EXPECT_EQ(got.size(), 1u) << c.script;
        }
        EXPECT_FALSE(s.keyHeld(KeyBackspace)) << c.script;
    }
}

TEST(MessageSource, ScreenshotAndWheelAndClose) {
    MessageSource s(parse("screenshot shot1\nwheel 2\nclose\n"), true);
    auto shot = drain(s, 0);
    // The screenshot needs no wait for the player, but the wheel behind it does, so the first
    // drain ends after one message.
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(shot[0].kind, MessageKind::Screenshot);
    EXPECT_EQ(shot[0].text, "shot1");
    s.waitingForPlayer();
    auto wheel = drain(s, 0);
    ASSERT_EQ(wheel.size(), 2u);  // the close follows at once: it needs no wait
    // Two notches of 120 each.
    EXPECT_EQ(wheel[0].value, 240);
    EXPECT_EQ(wheel[1].kind, MessageKind::Close);
}

TEST(MessageSource, AWheelTurnBeyondTheDeltaTurnsAsFarAsItGoes) {
    // 120 a notch: 17,895,697 notches are the most a 32-bit delta holds
    // (2,147,483,647 / 120); more are the delta's limit, never an overflow.
    struct Case {
        const char* script;
        int delta;
    };
    // The first case is the largest exact product, 2,147,483,640. For the second, 50,666,665 * 120
    // is 6,079,999,800, which cut to 32 bits would be 1,785,032,504: still positive and plausible,
    // so the test asks for the exact limit and not just for the sign.
    const Case cases[] = {
        {"wheel 17895697\n", 17895697 * 120},
        {"wheel 50666665\n", INT32_MAX},
        {"wheel -50666665\n", INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        MessageSource s(parse(c.script), true);
        s.waitingForPlayer();
        auto wheel = drain(s, 0);
        ASSERT_EQ(wheel.size(), 1u);
        EXPECT_EQ(wheel[0].kind, MessageKind::Wheel);
        EXPECT_EQ(wheel[0].value, c.delta);
    }
}

TEST(MessageSource, WindowMessagesNeedNoPlayerWait) {
    MessageSource s(parse("message 1034\nreload\n"), true);
    // Both come from a single drain with no waitingForPlayer call, in the order of the script.
    auto m = drain(s, 0);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].kind, MessageKind::User);
    EXPECT_EQ(m[0].value, 1034);
    // The scenario files changed: news, whatever the engine does.
    EXPECT_EQ(m[1].kind, MessageKind::Reload);
    std::string error;
    EXPECT_FALSE(parseInputScript("message\n", error).has_value());
    EXPECT_FALSE(parseInputScript("message x\n", error).has_value());
}

TEST(MessageSource, ADialogTakesTypeAndEscapeAndPassesWaits) {
    MessageSource s(parse("wait 30\ntype 花子\nclick\nkey escape\nwait 5\n"), true);
    std::uint32_t clock = 100;
    EXPECT_TRUE(s.nextAnswersDialog());
    // The dialog moves the caller's clock on by the waits it passes, here from 100 to 130, so the
    // clock has to be a variable the call can change.
    DialogResult typed = scriptedDialog(s, clock);
    EXPECT_EQ(typed.kind, DialogResult::Kind::Ok);
    EXPECT_EQ(typed.text, sj("花子"));
    EXPECT_EQ(clock, 130u);  // the wait before the answer
    EXPECT_FALSE(s.nextAnswersDialog());  // a click comes first
    // The click cannot reach a modal dialog: dropped with a word.
    EXPECT_EQ(scriptedDialog(s, clock).kind, DialogResult::Kind::Cancel);
    EXPECT_NE(s.takeWarning().find("line 3"), std::string::npos);
    // Only `wait 5` is left, and no action that could answer. Abandoned tells this apart from
    // Cancel, which the Escape key gave.
    EXPECT_EQ(scriptedDialog(s, clock).kind, DialogResult::Kind::Abandoned);
}

TEST(InputScript, PadActions) {
    // SDL's names, the D-pad's short ones, both names of the triggers; a
    // position from -1 to 1 kept to the axis's step.
    const std::pair<const char*, const char*> lines[] = {
        {"pad a", "pad a"},
        {"pad down", "pad dpdown"},
        {"pad-hold leftshoulder", "pad-hold leftshoulder"},
        {"pad-release touchpad", "pad-release touchpad"},
        {"pad-axis leftx -1", "pad-axis leftx -1"},
        {"pad-axis righty 0.25", "pad-axis righty 0.25"},
        {"pad-axis triggerleft 1", "pad-axis lefttrigger 1"},
        {"pad-axis righttrigger 0", "pad-axis righttrigger 0"},
        {"pad-axis lefty -0.00001", "pad-axis lefty 0"},
    };
    // The second text is the one form scriptLine writes, whichever name was read: `down` becomes
    // `dpdown`, and `triggerleft` becomes `lefttrigger`. A position too small for one step, such
    // as -0.00001, is written as 0 without a sign.
    for (const auto& [line, written] : lines) {
        auto a = parse(line);
        ASSERT_EQ(a.size(), 1u) << line;
        EXPECT_EQ(scriptLine(a[0]), written) << line;
        // The written form must read back to itself, or a recording written out again would drift
        // from the first.
        EXPECT_EQ(scriptLine(parse(scriptLine(a[0]))[0]), written) << line;
    }
    // Every step of an axis is written so that it reads back as itself.
    for (int raw = -kPadAxisMax; raw <= kPadAxisMax; raw += 7) {
        ScriptAction a;
        a.kind = K::PadAxis;
        a.value = static_cast<int>(PadAxis::RightX);
        a.x = raw;
        const auto back = parse(scriptLine(a));
        ASSERT_EQ(back.size(), 1u);
        // ASSERT ends the test at the first step that does not read back, where EXPECT could
        // report thousands.
        ASSERT_EQ(back[0].x, raw) << scriptLine(a);
    }
    // A position is a plain decimal from -1 to 1: words, a lone minus sign, a second point and an
    // exponent are all refused.
    const std::pair<const char*, const char*> bad[] = {
        {"pad", "one pad button"},          {"pad z", "unknown pad button 'z'"},
        {"pad a b", "one pad button"},      {"pad-axis leftx", "AXIS POSITION"},
        {"pad-axis leftz 0", "unknown pad axis 'leftz'"}, {"pad-axis leftx 1.5", "AXIS POSITION"},
        {"pad-axis leftx half", "AXIS POSITION"},
        {"pad-axis leftx -", "AXIS POSITION"},           {"pad-axis leftx 0.5.5", "AXIS POSITION"},
        {"pad-axis leftx 1e-1", "AXIS POSITION"},        {"pad-hold", "one pad button"},
    };
    for (const auto& [text, why] : bad) {
        std::string error;
        EXPECT_FALSE(parseInputScript(text, error).has_value()) << text;
        EXPECT_NE(error.find(why), std::string::npos) << text << ": " << error;
    }
}

TEST(MessageSource, APadPressWaitsForThePlayerAndAHeldButtonOrAStickDoNot) {
    MessageSource s(parse("pad-hold b\npad-axis rightx 0.5\npad a\npad-release b\n"), true);
    auto held = drain(s, 0);
    ASSERT_EQ(kinds(held), (std::vector<MessageKind>{MessageKind::PadDown, MessageKind::PadAxis}));
    EXPECT_EQ(held[0].value, static_cast<int>(PadButton::B));
    EXPECT_EQ(held[1].value, static_cast<int>(PadAxis::RightX));
    EXPECT_EQ(held[1].x, 16384);  // half of 32767, rounded
    EXPECT_TRUE(drain(s, 10).empty());
    s.waitingForPlayer();
    auto press = drain(s, 10);
    // The press of A gives a down and an up, and the release of B follows in the same drain
    // because it needs no wait. The two PadUp messages look alike by kind, so their values are
    // checked to show which button each belongs to.
    ASSERT_EQ(kinds(press), (std::vector<MessageKind>{MessageKind::PadDown, MessageKind::PadUp, MessageKind::PadUp}));
    EXPECT_EQ(press[1].value, static_cast<int>(PadButton::A));
    EXPECT_EQ(press[2].value, static_cast<int>(PadButton::B));
}

}  // namespace
}  // namespace velk::platform
