#pragma once

#include "app/Platform.h"
#include "fakes/FakeFileTypes.h"
#include "fakes/FakeNowPlayingService.h"
#include "fakes/FakePasteboard.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeScreenProvider.h"
#include "harness/TestEnvironment.h"
#include "support/UserDefaults.h"

// What the whole program runs on in a test: a fresh settings file and fakes
// of the desktop, with one 1920 x 1080 screen whose top bar is 25 points.
struct FakeDesktop {
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    FakeScreenProvider screens;
    FakeInputMonitor input;
    FakeWorkspace workspace;
    FakeAppActivation activation;
    FakePasteboard pasteboard;
    FakeFileTypes fileTypes;
    FakeNowPlayingService nowPlaying;

    FakeDesktop() {
        screens.setScreens({FakeScreenProvider::screen("DP-1", {0, 0, 1920, 1080}, 25)});
    }

    // The fakes above; the other facilities stay unset.
    Platform platform() {
        Platform result;
        result.screens = &screens;
        result.inputMonitor = &input;
        result.workspace = &workspace;
        result.activation = &activation;
        result.pasteboard = &pasteboard;
        result.fileTypes = &fileTypes;
        result.nowPlaying = &nowPlaying;
        return result;
    }
};
