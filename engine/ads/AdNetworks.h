// The ad and consent clients of a run as one engine service: what game code finds to reach them, and the
// dispatcher that brings their callbacks onto the main thread.
//
// Joining the frame loop: the run adds one AdNetworks (the simulation on desktops and in tests, the
// platform's SDK bindings on phones) to the engine with its other services, and removes it before it goes.
// It runs the dispatcher in begin_frame, so its place among the services does not change when callbacks
// arrive. Game code finds it with world().find_service<ads::AdNetworks>(); a run without one has no ads.
#pragma once

#include "engine/ads/AdTypes.h"
#include "engine/ads/ConsentClient.h"
#include "engine/ads/MainThreadDispatcher.h"
#include "engine/ads/PrimaryAdClient.h"
#include "engine/ads/SecondaryAdClient.h"
#include "engine/core/Engine.h"

namespace engine::ads {

class AdNetworks : public EngineService {
  public:
    virtual PrimaryAdClient& primary() = 0;
    virtual ConsentClient& consent() = 0;
    virtual SecondaryAdClient& secondary() = 0;

    // The platform layer reports the app leaving for the background and coming back; the primary client's
    // visibility handler hears of it on the main thread in the next frame.
    virtual void app_visibility_changed(AppVisibility visibility) = 0;

    MainThreadDispatcher& dispatcher() { return dispatcher_; }

    // Callbacks posted since the last frame run first thing in the frame, before any start() or update().
    void begin_frame() final { dispatcher_.run_pending(); }

  private:
    MainThreadDispatcher dispatcher_;
};

}  // namespace engine::ads
