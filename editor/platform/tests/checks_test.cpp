// Checks of what the user types: the text prompt takes its default in place of one "%s" and
// shows every other character as it stands; a file name with any forbidden character is
// refused, also one made of nothing else.
#include <gtest/gtest.h>

#include <string>

#include "edevent.h"
#include "plugapp/mixtmpl.h"
#include "plat/app.h"

using namespace plat;

TEST(Prompt, TheDefaultStandsInForOneMarkAndOtherMarksShowAsTheyAre) {
    std::string shown, got;
    SetModalHook([&](const ModalRequest&) {
        shown = GetDlgItemTextString(CurrentModalDialog(), 60);
        return int(IDOK);
    });
    ask_text(
        "Index %d of %s, then %s%n: ", "7", nullptr, [&](const char* a) { got = a; }, nullptr);
    SetModalHook(nullptr);
    EXPECT_EQ(shown, "Index %d of 7, then %s%n: ");
    EXPECT_EQ(got, "7");  // nothing typed: the default
}

TEST(FileNames, AnyForbiddenCharacterRefusesTheName) {
    const struct {
        std::string name;
        int accepted;
    } cases[] = {
        {"amp", 1},
        {"amp_2-b", 1},
        {"my amp", 0},
        {"amp.v2", 0},
        {"a;b", 0},
        {";", 0},
        {"@:|*.<>?; \"#/\\+", 0},
        {std::string(260, 'a'), 1},
        {std::string(261, 'a'), 0},
    };
    for (const auto& c : cases) {
        ModalRecorder boxes;
        EXPECT_EQ(CheckFileName(c.name.c_str()), c.accepted) << c.name;
        EXPECT_EQ(boxes.requests.size(), c.accepted ? 0u : 1u) << c.name;
    }
}
