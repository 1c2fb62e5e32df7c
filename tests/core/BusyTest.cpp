// The busy state and its scope guard, observed through the bus.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "core/AppCore.h"
#include "support/RecordingPlugins.h"

namespace {

class BusyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Busy = false;
        plugins.load(PlugCheats);
        plugins.clear();
    }
    void TearDown() override { Busy = false; }
    // The busy events seen by the plug-in, in order.
    QList<int> busyEvents() const {
        QList<int> out;
        for (const auto& c : plugins.calls())
            if (c.kind == RecordingPlugins::Event && (c.ev == EvBusyOn || c.ev == EvBusyOff))
                out.append(c.ev);
        return out;
    }
    RecordingPlugins plugins{{PlugCheats}};
};

TEST_F(BusyTest, OnAndOffSetTheFlagBeforeTheirEvent) {
    bool busyWhenSeen = false;
    plugins.onEvent = [&](Plugins, int ev) {
        if (ev == EvBusyOn)
            busyWhenSeen = Busy;
    };
    BusyOn();
    EXPECT_TRUE(Busy);
    EXPECT_TRUE(busyWhenSeen);
    BusyOff();
    EXPECT_FALSE(Busy);
    EXPECT_EQ(busyEvents(), (QList<int>{EvBusyOn, EvBusyOff}));
}

TEST_F(BusyTest, GuardRestoresTheStateItFound) {
    struct Case {
        const char* name;
        bool busyBefore;
        int depth; // nested guards
        bool expectInside;
        QList<int> events;
    };
    const Case cases[] = {
        {"idle, one guard", false, 1, true, {EvBusyOn, EvBusyOff}},
        {"idle, nested guards", false, 2, true, {EvBusyOn, EvBusyOn, EvBusyOff}},
        {"already busy", true, 1, true, {EvBusyOn}},
        {"already busy, nested", true, 3, true, {EvBusyOn, EvBusyOn, EvBusyOn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Busy = c.busyBefore;
        plugins.clear();
        {
            BusyGuard outer;
            std::function<void(int)> nest = [&](int left) {
                if (left == 0) {
                    EXPECT_EQ(Busy, c.expectInside);
                    return;
                }
                BusyGuard inner;
                nest(left - 1);
                // An inner guard never ends an outer protection.
                EXPECT_TRUE(Busy);
            };
            nest(c.depth - 1);
        }
        EXPECT_EQ(Busy, c.busyBefore);
        EXPECT_EQ(busyEvents(), c.events);
    }
}

// An asynchronous holder (a reply being waited for) may start inside another guard and end after
// it: the program stays busy while either lives, and is left as the first one found it.
TEST_F(BusyTest, HoldersEndingInAnyOrderKeepTheProgramBusyUntilTheLast) {
    const struct {
        const char* name;
        bool busyBefore;
        bool firstEndsFirst;
    } cases[] = {
        {"inner holder outlives the outer guard", false, true},
        {"nested order", false, false},
        {"already busy, inner holder outlives", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Busy = c.busyBefore;
        auto first = std::make_unique<BusyGuard>();
        auto second = std::make_unique<BusyGuard>();
        (c.firstEndsFirst ? first : second).reset();
        EXPECT_TRUE(Busy);
        (c.firstEndsFirst ? second : first).reset();
        EXPECT_EQ(Busy, c.busyBefore);
        // A later guard starts from a clean count.
        { BusyGuard again; }
        EXPECT_EQ(Busy, c.busyBefore);
    }
}

TEST_F(BusyTest, GuardRestoresOnException) {
    EXPECT_THROW(
        {
            BusyGuard g;
            throw std::runtime_error("inside");
        },
        std::runtime_error);
    EXPECT_FALSE(Busy);
    EXPECT_EQ(busyEvents(), (QList<int>{EvBusyOn, EvBusyOff}));
}

TEST_F(BusyTest, ExceptionOfTheBusyOffHandlerReachesTheGuardsOwner) {
    plugins.onEvent = [](Plugins, int ev) {
        if (ev == EvBusyOff)
            throw std::logic_error("handler");
    };
    // Nothing else in flight: the handler's exception comes through.
    EXPECT_THROW({ BusyGuard g; }, std::logic_error);
    EXPECT_FALSE(Busy);
    // Another exception in flight: that one arrives, the state is still restored.
    EXPECT_THROW(
        {
            BusyGuard g;
            throw std::runtime_error("first");
        },
        std::runtime_error);
    EXPECT_FALSE(Busy);
}

} // namespace
