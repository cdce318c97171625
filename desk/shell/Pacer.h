#pragma once

namespace desk {

// Pauses and time-outs of the station (the 20 ms poll of an acknowledged wait,
// the 3 s time-out, the 5 s delay of a card withdrawal) are asked of the pacer
// in the durations the device protocol gives. The real pacer grants them as
// asked; a test pacer records them and grants a shorter time.
class Pacer {
public:
    virtual ~Pacer() = default;
    // The milliseconds to really wait for a pause or time-out of `requestedMs`.
    virtual int grant(int requestedMs) = 0;
    // A blocking pause of the calling thread (the event loop does not run).
    void sleep(int requestedMs);
};

class RealPacer final : public Pacer {
public:
    int grant(int requestedMs) override { return requestedMs; }
};

Pacer& pacer();
// Returns the pacer installed before, so that it can be put back.
Pacer* installPacer(Pacer* pacer);

} // namespace desk
