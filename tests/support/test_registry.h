#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace tessaly::testing {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

// Adds a QtTest class to the executable of its folder; the shared main runs every registered class.
bool registerTestClass(const char* name, TestFactory factory);

}  // namespace tessaly::testing

// Put after the test class, in its .cpp file.
#define TESSALY_TEST(ClassName)                                                                                   \
    namespace {                                                                                                   \
    [[maybe_unused]] const bool registered##ClassName = ::tessaly::testing::registerTestClass(                    \
        #ClassName, [] { return std::unique_ptr<QObject>(new ClassName); });                                      \
    }
