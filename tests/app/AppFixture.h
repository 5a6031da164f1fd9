// Common set-up of the application tests: every shared global at its start value, the cipher
// with a known base key, and process ends turned into an exception the test can catch.
#pragma once

#include "u_CheckSystem.h"
#include "u_Encrypt.h"
#include "u_Menu.h"
#include "u_Variables.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

struct ProcessEnded {
    int status;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVariables();
        SystemServices = TSystemServices{};
        ScreenServices = TScreenServices{};
        SetCommandLine(0, nullptr);
        Cipher = &cipher_;
        FileCipherKey = 5550123;
        SettingsCipherKey = 5550123;
        AppServices.EndProcess = [](int status) { throw ProcessEnded{status}; };
        SystemServices.ShowMessage = [this](const std::string& text, TMessageStyle style) {
            messages.emplace_back(text, style);
        };
    }
    void TearDown() override {
        ResetVariables();
        SystemServices = TSystemServices{};
        ScreenServices = TScreenServices{};
        Cipher = nullptr;
    }

    std::vector<std::pair<std::string, TMessageStyle>> messages;

private:
    TEncrypt cipher_;
};
