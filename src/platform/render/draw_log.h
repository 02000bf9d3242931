#pragma once
// Writes what the SDL render backend asks of SDL to a file as the game runs (`--draw-log FILE`): every
// texture made (with its pixels) and destroyed, every clear, draw, read-back and present, in order, so
// that a bare SDL program can do the same work (bench/bare_replay.cpp). Each frame goes to the file when
// it ends; nothing of it is kept. The layout is in draw_log_format.h.
#include <SDL_blendmode.h>
#include <SDL_rect.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Vertex;

namespace engine {

class DrawLog {
  public:
    // Opens the file and writes the header; on failure logs why (naming the file) and stays closed.
    DrawLog(const std::string& path, SDL_Renderer* renderer);
    ~DrawLog();
    DrawLog(const DrawLog&) = delete;
    DrawLog& operator=(const DrawLog&) = delete;

    bool open() const { return file_ != nullptr; }

    // A texture just made; `pixels` is the surface it was made from (none for a target or a texture
    // filled later by a read-back).
    void Created(SDL_Texture* texture, SDL_Surface* pixels);
    void Destroyed(SDL_Texture* texture);
    // A clear of the whole current target with the renderer's draw colour.
    void Cleared();
    void ClearedBoxes(const SDL_Rect* rects, int count, SDL_BlendMode blend);
    void Geometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Rect* clip, const SDL_Vertex* vertices,
                  int vertexCount, const int* indices, int indexCount);
    // Those pixels of the current target were read back into the texture.
    void ReadBack(SDL_Texture* texture, const SDL_Rect& rect);
    void ReadScreen();
    // The frame's end: presented or only flushed. The frame's records reach the file here.
    void FrameEnd(bool presented);

  private:
    uint32_t IdOf(SDL_Texture* texture) const;
    uint32_t TargetId() const;
    void Put(const void* data, size_t bytes);
    template <class T>
    void Put(const T& value) {
        Put(&value, sizeof value);
    }
    void Fail();

    std::string path_;
    SDL_Renderer* renderer_;
    FILE* file_ = nullptr;
    std::unordered_map<SDL_Texture*, uint32_t> ids_;
    uint32_t nextId_ = 1;
};

}  // namespace engine
