// with-statements of bytecode and of compiled code walk the world's lists: an object's own and its
// descendants' instances, then the step's pending entries of exactly that object.
#include <gtest/gtest.h>

#include "core/with_iterator.h"
#include "support/vm_harness.h"
#include "support/world_fixture.h"
#include "world/commands.h"
#include "world/instance.h"

namespace {
std::vector<int32_t> g_visits;
QD_BUILTIN(RecordSelf) {
    g_visits.push_back(self ? self->id : -1);
    result.val = 0;
}

class WithStatements : public WorldFixture {
protected:
    VMHarness vm;
};

TEST_F(WithStatements, AnObjectTargetVisitsDescendantsAndPendingChanges) {
    const int32_t p = AddObject("P");
    AddObject("C", p);
    const int32_t x = AddObject("X");
    StartGame();
    CInstance* ip = Create(p);
    CInstance* ic = Create(1);
    CInstance* ix = Create(x);
    Command_InstanceChange(ix, p, false);  // on X's list until the step's update
    ip->marked = 1;                         // marked instances are passed over
    vm.AddBuiltin("rec", RecordSelf);
    g_visits.clear();
    EXPECT_EQ(vm.Run("push.i " + std::to_string(p) +
                         "\npushenv done\nbody: call.i rec argc=0\npopz.v\ndone: popenv body\npush.i 0\nret.i",
                     nullptr),
              "");
    EXPECT_EQ(g_visits, (std::vector<int32_t>{ic->id, ix->id}));  // two: the first, then the second

    // The compiled form collects the same instances and visits them from the last collected.
    WithIterator it;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    ASSERT_EQ(WithIterator_Begin(&it, &self, &other, p), 2);
    std::vector<int32_t> seen{self->id};
    while (WithIterator_Next(&it, &self)) seen.push_back(self->id);
    WithIterator_End(&it, &self, &other);
    EXPECT_EQ(seen, (std::vector<int32_t>{ix->id, ic->id}));
}
}  // namespace
