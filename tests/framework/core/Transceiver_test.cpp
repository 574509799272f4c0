#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/Transceiver.h"

namespace
{

// Records every delivery into a shared log as "<name>:<code low byte>".
struct Ear : Transceiver {
    std::string name;
    std::vector<std::string>* log;
    std::function<void(Transceiver*)> onReceive;
    Ear(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void ReceiveMessage(Transceiver* sender, FourCharCode, void*) override
    {
        log->push_back(name);
        if (onReceive) onReceive(sender);
    }
};

} // namespace

TEST(Transceiver, TuneInSequencesGiveBroadcastOrder)
{
    struct Row {
        const char* sequence; // listeners tuning in, in order
        const char* expected;
    };
    const Row rows[] = {
        {"AB", "AB"}, {"ABA", "BA"}, {"AAA", "A"}, {"ABCB", "ACB"}, {"CBA", "CBA"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> log;
        Transceiver b;
        Ear a("A", &log), bb("B", &log), c("C", &log);
        for (const char* s = row.sequence; *s; ++s)
            (*s == 'A' ? a : *s == 'B' ? bb : c).TuneIn(&b);
        b.Broadcast(FourCC("idle"));
        std::string got;
        for (auto& e : log)
            got += e;
        EXPECT_EQ(got, row.expected) << row.sequence;
    }
}

TEST(Transceiver, ConsecutiveIdsDifferByOne)
{
    Transceiver a, b;
    EXPECT_EQ(b.GetUniqueID() - a.GetUniqueID(), 1);
    EXPECT_FALSE(a.IsOneShot());
}
