// Helpers of the unit tests: output capture, a console in its start-up state, typing an argument.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"

// The bytes written to descriptor 1 by f, with gtest's own output left alone.
std::string typed(const std::function<void()> &f);

// The same output, one string per write call; for short output only.
std::vector<std::string> writes(const std::function<void()> &f);

extern console con; // the console the tests drive

// The console's argument line and examination state as at start-up.
struct fresh : testing::Test {
	void SetUp() override;
};

// Store s in the argument line as argument keys would, swallowing the echo.
void put(const char *s);
