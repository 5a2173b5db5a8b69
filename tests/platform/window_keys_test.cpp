// Key events of SDL as window messages: the control characters that SDL's text input leaves out come
// from their key-downs.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/platform_window.h"

namespace {
std::vector<WindowMessage> Translate(uint32_t type, SDL_Scancode sc, SDL_Keycode kc, uint16_t mod = 0, bool repeat = false) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.keysym.scancode = sc;
    ev.key.keysym.sym = kc;
    ev.key.keysym.mod = mod;
    ev.key.repeat = repeat ? 1 : 0;
    std::vector<WindowMessage> out;
    PlatformWindow_TranslateEvent(&ev, out);
    return out;
}

TEST(WindowKeys, ControlCharactersComeFromKeyDowns) {
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode kc;
        uint64_t ch;
    } cases[] = {
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 8}, {SDL_SCANCODE_TAB, SDLK_TAB, 9},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 13},      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        for (bool repeat : {false, true}) {
            auto m = Translate(SDL_KEYDOWN, c.sc, c.kc, 0, repeat);
            ASSERT_EQ(m.size(), 2u);
            EXPECT_EQ(m[0].message, uint32_t(WM_KEYDOWN));
            EXPECT_EQ(m[1].message, uint32_t(WM_CHAR));
            EXPECT_EQ(m[1].wparam, c.ch);
        }
        auto up = Translate(SDL_KEYUP, c.sc, c.kc);
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].message, uint32_t(WM_KEYUP));
    }
    // With Alt held the key is a system key and types nothing; a letter's character comes from text input.
    auto alt = Translate(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    ASSERT_EQ(alt.size(), 1u);
    EXPECT_EQ(alt[0].message, uint32_t(WM_SYSKEYDOWN));
    auto letter = Translate(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    ASSERT_EQ(letter.size(), 1u);
    EXPECT_EQ(letter[0].wparam, uint64_t('A'));
}

// The keypad's digit keys follow NumLock: digits with it on, the navigation keys with it off.
TEST(WindowKeys, KeypadFollowsNumLock) {
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode kc;
        uint64_t on, off;
    } cases[] = {
        {SDL_SCANCODE_KP_1, SDLK_KP_1, 97, 35},  {SDL_SCANCODE_KP_2, SDLK_KP_2, 98, 40},
        {SDL_SCANCODE_KP_3, SDLK_KP_3, 99, 34},  {SDL_SCANCODE_KP_4, SDLK_KP_4, 100, 37},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, 101, 12}, {SDL_SCANCODE_KP_6, SDLK_KP_6, 102, 39},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, 103, 36}, {SDL_SCANCODE_KP_8, SDLK_KP_8, 104, 38},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, 105, 33}, {SDL_SCANCODE_KP_0, SDLK_KP_0, 96, 45},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 110, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        auto on = Translate(SDL_KEYDOWN, c.sc, c.kc, KMOD_NUM);
        ASSERT_EQ(on.size(), 1u);
        EXPECT_EQ(on[0].wparam, c.on);
        auto off = Translate(SDL_KEYDOWN, c.sc, c.kc, 0);
        ASSERT_EQ(off.size(), 1u);
        EXPECT_EQ(off[0].wparam, c.off);
        // The keypad's navigation keys are not the extended ones of the dedicated block.
        EXPECT_EQ(off[0].lparam & KEY_EXTENDED_BIT, 0);
    }
    // The dedicated keys do not depend on NumLock.
    auto home = Translate(SDL_KEYDOWN, SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NUM);
    ASSERT_EQ(home.size(), 1u);
    EXPECT_EQ(home[0].wparam, 36u);
    EXPECT_NE(home[0].lparam & KEY_EXTENDED_BIT, 0);
}
}  // namespace
