// The list services keep of the components they step: joining and leaving during a walk over it, holes
// closed outside walks, and taking in components that were running before the list was there.
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/ComponentList.h"
#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {
namespace {

// Exercises a list that stays usable while it is being walked, using small named items so that a
// walk can be compared as a string. Removal during a walk leaves a hole, additions go to the back
// and wait for the next walk, and holes close when no walk is running. size() counts the items and
// slots() also counts holes, so comparing the two shows when closing happens. The last test uses
// real components and an engine to check what adopt_running takes in.
struct Item {
    char name;
    // ComponentList keeps its bookkeeping in a member of this name; Listed below has one too,
    // private with the list as a friend.
    ListSlot list_slot_;
};

// The names visited by one walk; `during` runs on each item as it is visited.
template <class F>
std::string walk(ComponentList<Item>& list, F during) {
    std::string seen;
    list.for_each([&](Item& it) {
        // The name is noted before the callback runs, so an item that removes itself still shows
        // up in the result.
        seen += it.name;
        during(it);
    });
    return seen;
}
std::string walk(ComponentList<Item>& list) {
    return walk(list, [](Item&) {});
}

class ComponentListTest : public ::testing::Test {
  protected:
    Item a{'a', {}}, b{'b', {}}, c{'c', {}}, d{'d', {}};
    // Declared after the items, so it is destroyed first, while the slots it lets go of still
    // exist.
    ComponentList<Item> list{8};

    void add_all() {
        for (Item* it : {&a, &b, &c, &d})
            list.add(*it);
    }
};

TEST_F(ComponentListTest, ItemsLeavingDuringAWalkAreNotVisitedAndTheHolesCloseAfterwards) {
    add_all();
    // At b: b leaves (already visited) and c leaves (not yet visited).
    const std::string seen = walk(list, [&](Item& it) {
        if (it.name != 'b') return;
        EXPECT_TRUE(list.remove(b));
        EXPECT_TRUE(list.remove(c));
        EXPECT_FALSE(list.remove(c)) << "a second removal finds nothing";
    });
    EXPECT_EQ(seen, "abd");
    EXPECT_EQ(list.size(), 2u);
    EXPECT_FALSE(list.contains(b));
    EXPECT_EQ(list.slots(), 4u) << "the holes stay until no walk runs";
    EXPECT_EQ(walk(list), "ad");
    // The walk just above had no other walk around it, so the holes are gone and only a and d keep
    // slots.
    EXPECT_EQ(list.slots(), 2u);
    EXPECT_EQ(list.first(), &a);
}

TEST_F(ComponentListTest, ItemsJoiningDuringAWalkWaitForTheNextOneAndNeverAppearTwice) {
    list.add(a);
    list.add(b);
    // b leaves before its turn and joins again in the same walk; c joins; a tries to join twice.
    const std::string seen = walk(list, [&](Item& it) {
        if (it.name != 'a') return;
        // Leaves a hole in b's old place. Adding b again uses a new slot at the back, beyond what
        // this walk will visit.
        list.remove(b);
        EXPECT_TRUE(list.add(b));
        EXPECT_TRUE(list.add(c));
        EXPECT_FALSE(list.add(a));
    });
    EXPECT_EQ(seen, "a");
    EXPECT_EQ(walk(list), "abc") << "b's old place was a hole; it went to the back";
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(ComponentListTest, AWalkInsideAWalkSeesTheSameHolesAndClosesNone) {
    add_all();
    std::string inner;
    const std::string outer = walk(list, [&](Item& it) {
        if (it.name != 'a') return;
        list.remove(b);
        // The inner walk starts while the outer one stands at a, and both must pass over the same
        // hole at b.
        inner = walk(list);
        EXPECT_EQ(list.slots(), 4u) << "closing b's hole now would move the outer walk's items";
    });
    EXPECT_EQ(inner, "acd");
    EXPECT_EQ(outer, "acd");
}

TEST_F(ComponentListTest, AThrowOutOfAWalkLeavesTheListWorking) {
    add_all();
    // a and b are both removed before the throw at b, so c and d remain. If the throw left the
    // walk counted as running, the two holes would never close.
    EXPECT_THROW(list.for_each([&](Item& it) {
        list.remove(it);
        if (it.name == 'b') throw std::runtime_error("boom");
    }),
                 std::runtime_error);
    EXPECT_EQ(walk(list), "cd");
    EXPECT_EQ(list.slots(), 2u) << "the walk ended as far as the list knows, so its holes closed";
}

TEST_F(ComponentListTest, JoiningAndLeavingEveryFrameDoesNotGrowTheList) {
    add_all();
    const size_t slots_before = list.slots();
    for (int frame = 0; frame < 1000; ++frame) {
        list.remove(b);
        list.add(b);
        walk(list, [&](Item& it) {
            if (it.name == 'c') {
                // c leaves and joins again at the back while being visited. It isn't met again in
                // this walk, or the loop would never end.
                list.remove(c);
                list.add(c);
            }
        });
    }
    // The one extra slot is the hole c leaves during the last walk, if it hasn't been closed yet.
    EXPECT_LE(list.slots(), slots_before + 1);
    // In a frame b goes to the back first and c follows it during the walk: abcd becomes acdb,
    // then adbc, and later frames end in the same order.
    EXPECT_EQ(walk(list), "adbc") << "whoever joins again goes to the back";
}

TEST_F(ComponentListTest, AnItemBelongsToOneListAtATimeAndIsLetGoWhenItsListGoes) {
    // On the heap so that the list can be destroyed while a lives on.
    auto other = std::make_unique<ComponentList<Item>>(4);
    ASSERT_TRUE(other->add(a));
    EXPECT_FALSE(list.add(a));
    // Removing through a list that doesn't own the item is refused and leaves the owner's entry
    // alone, as the next line checks.
    EXPECT_FALSE(list.remove(a));
    EXPECT_TRUE(other->contains(a));
    other.reset();
    // A destroyed list must free its items' slots; otherwise a could never join another list.
    EXPECT_FALSE(a.list_slot_.listed());
    EXPECT_TRUE(list.add(a));
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_FALSE(a.list_slot_.listed());
}

// A component for adopt_running: listed by the tests, stepped by nobody.
class Listed : public Component {
  public:
    static void reflect(TypeBuilder<Listed>&) {}

  private:
    template <class>
    friend class engine::ComponentList;
    ListSlot list_slot_;
};

class AdoptRunning : public CoreTest {
  protected:
    AdoptRunning() {
        // The constructor runs again for another test or a repeated run, so the type is added only
        // when it isn't registered yet.
        if (!registry().find(typeid(Listed))) registry().add<Listed>("ListTestListed");
    }
};

TEST_F(AdoptRunning, TakesOnlyRunningComponentsAndOnlyTheFirstTime) {
    Listed* running = engine.create_object("running")->add_component<Listed>();
    Listed* disabled = engine.create_object("disabled")->add_component<Listed>();
    // This one was running and then stopped, whereas the one on the inactive object below never
    // gets to run.
    disabled->set_enabled(false);
    SceneObject* inactive = engine.create_object("inactive");
    inactive->set_active(false);
    Listed* asleep = inactive->add_component<Listed>();
    // A running component of another type, which the list has to pass over.
    make_probe("another type");

    ComponentList<Listed> services_list(4);
    services_list.adopt_running(engine.objects());
    EXPECT_EQ(services_list.size(), 1u);
    EXPECT_TRUE(services_list.contains(*running));
    EXPECT_FALSE(services_list.contains(*disabled));
    EXPECT_FALSE(services_list.contains(*asleep));

    Listed* later = engine.create_object("later")->add_component<Listed>();
    // The second call takes in nothing, even though later is running; adopting is a one-time
    // catch-up for a list that arrives late.
    services_list.adopt_running(engine.objects());
    EXPECT_FALSE(services_list.contains(*later)) << "later ones join through on_enable";
}

}  // namespace
}  // namespace engine::test
