#pragma once
// What differs between hosting the game in a desktop process and in a browser page. The app calls these;
// nothing else in the game or the engine knows which host it runs in.
#include <functional>

namespace engine {

class Engine;

// Runs `frame` once per frame until it returns false.
// Desktop: a loop that sleeps to the frame rate `targetFrameRate()` asks for (0 or less: no sleep);
// returns when `frame` returns false.
// Web: the browser calls `frame` from its animation frames, so the pace is the display's (capped at
// `targetFrameRate()`, early animation frames skipped), and a `frame`
// that returns false stops the loop. It never returns: main never ends, so the app that main made stays
// valid, but the stack of the functions between main and this call is given back, so `frame` keeps its
// state in itself and never refers to their locals.
void RunFrameLoop(std::function<bool()> frame, std::function<int()> targetFrameRate);

// False where the game runs on one thread only (the web build: threads would need cross-origin isolation
// headers from every host that serves the page), so background work runs inline.
bool WorkerThreadsAvailable();

// Routes the engine's outside services to the host's own backends where it has them. The page posts every
// analytics event to the page (a console line `event {json}` and Module.onGameEvent), where a web
// analytics tag or a test picks it up; the desktop keeps the local stand-ins the game installs.
void UseHostServices(Engine& engine);

// Sets the heap up for a game that holds a few large blocks (pictures, textures) that come and go with
// its scenes. Called once, before any thread starts. Desktop: each block of 256 kB or more is a mapping
// of its own, given back when freed (glibc would otherwise raise that size to the largest block freed,
// and keep the freed blocks of every level inside a heap that never shrinks), and the worker threads
// share two heaps instead of one each. Web: nothing (the page's heap is one array).
void TuneHeap();
// Hands the freed pages of the heap back (desktop; nothing on the web), after a scene has gone.
void ReturnFreedMemory();

}  // namespace engine
