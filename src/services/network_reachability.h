#pragma once
// Whether the device can reach any network. The desktop build has no way to ask, so it reports a
// connection; tests and tools switch it off to play the offline paths.
class NetworkReachability {
  public:
    NetworkReachability() = delete;
    static bool IsReachable() { return reachable_; }
    static void SetReachable(bool on) { reachable_ = on; }

  private:
    static inline bool reachable_ = true;
};
