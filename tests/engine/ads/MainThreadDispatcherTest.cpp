// The main-thread dispatcher: posts from many threads all run on the main thread, in the next run only.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/ads/MainThreadDispatcher.h"
#include "engine/core/Log.h"

namespace engine::ads {
namespace {

TEST(MainThreadDispatcher, PostsFromOtherThreadsRunOnTheMainThread) {
    MainThreadDispatcher d;
    constexpr int k_threads = 4, k_posts = 250;
    std::atomic<int> off_main{0};
    int ran = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < k_posts; ++i)
                d.post([&] {
                    ++ran;
                    if (std::this_thread::get_id() != d.main_thread()) ++off_main;
                });
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ran, 0);  // nothing runs on the posting threads
    EXPECT_EQ(d.pending(), size_t{k_threads * k_posts});
    d.run_pending();
    EXPECT_EQ(ran, k_threads * k_posts);
    EXPECT_EQ(off_main.load(), 0);
    EXPECT_EQ(d.posts_from_other_threads(), size_t{k_threads * k_posts});
}

TEST(MainThreadDispatcher, RunsInOrderAndLeavesWhatItsActionsPostForTheNextRun) {
    MainThreadDispatcher d;
    std::vector<int> order;
    const bool quiet = log::set_quiet(true);
    d.post([&] { order.push_back(1); });
    d.post([] { throw std::runtime_error("callback fault"); });
    d.post([&] {
        order.push_back(2);
        d.post([&] { order.push_back(3); });
    });
    d.run_pending();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));  // the throw did not stop the rest
    EXPECT_TRUE(log::contains("callback fault"));
    d.run_pending();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(d.posts_from_other_threads(), 0u);
    log::set_quiet(quiet);
}

}  // namespace
}  // namespace engine::ads
