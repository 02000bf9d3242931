#include "platform/render/stroke.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

Color WithAlpha(Color c, float a) {
    return {c.r, c.g, c.b, a};
}

class StrokeWriter {
  public:
    StrokeWriter(const StrokeStyle& style, std::vector<Vertex>& v, std::vector<int>& i)
        : style_(style), v_(v), i_(i) {}

    int Add(Vec2 p, Color c) {
        v_.push_back(MakeVertex(p, c));
        return static_cast<int>(v_.size()) - 1;
    }
    void Tri(int a, int b, int c) {
        i_.push_back(a);
        i_.push_back(b);
        i_.push_back(c);
    }
    void Quad(int a, int b, int c, int d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }

    // The band from a to b: its core and, when feathered, a fading rim on both sides.
    void Segment(const StrokePoint& a, const StrokePoint& b, Vec2 normal) {
        float f = style_.featherPx * 0.5f;
        float ia = std::max(a.halfWidth - f, 0.0f), ib = std::max(b.halfWidth - f, 0.0f);
        int al = Add(a.position + normal * ia, a.color), ar = Add(a.position - normal * ia, a.color);
        int bl = Add(b.position + normal * ib, b.color), br = Add(b.position - normal * ib, b.color);
        Quad(al, bl, br, ar);
        if (style_.featherPx <= 0) return;
        float oa = a.halfWidth + f, ob = b.halfWidth + f;
        int alo = Add(a.position + normal * oa, WithAlpha(a.color, 0)),
            blo = Add(b.position + normal * ob, WithAlpha(b.color, 0));
        int aro = Add(a.position - normal * oa, WithAlpha(a.color, 0)),
            bro = Add(b.position - normal * ob, WithAlpha(b.color, 0));
        Quad(alo, blo, bl, al);
        Quad(ar, br, bro, aro);
    }

    // A fan around the point from angle a0 to a1 (radians, either direction), with a fading rim.
    void Fan(const StrokePoint& p, float a0, float a1) {
        float f = style_.featherPx * 0.5f;
        float inner = std::max(p.halfWidth - f, 0.0f), outer = p.halfWidth + f;
        float sweep = a1 - a0;
        // Steps short enough that the chord strays at most a quarter pixel from the arc.
        float r = std::max(outer, 0.5f);
        float maxStep = 2.0f * std::acos(std::max(1.0f - 0.25f / r, -1.0f));
        maxStep = Clamp(maxStep, 0.12f, 0.9f);
        int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / maxStep)));
        int centre = Add(p.position, p.color);
        int prevIn = -1, prevOut = -1;
        Color clear = WithAlpha(p.color, 0);
        for (int s = 0; s <= steps; ++s) {
            float a = a0 + sweep * (static_cast<float>(s) / steps);
            Vec2 dir{std::cos(a), std::sin(a)};
            int in = Add(p.position + dir * inner, p.color);
            int out = style_.featherPx > 0 ? Add(p.position + dir * outer, clear) : -1;
            if (prevIn >= 0) {
                Tri(centre, prevIn, in);
                if (out >= 0) Quad(prevIn, prevOut, out, in);
            }
            prevIn = in;
            prevOut = out;
        }
    }

  private:
    const StrokeStyle& style_;
    std::vector<Vertex>& v_;
    std::vector<int>& i_;
};

float AngleOf(Vec2 v) {
    return std::atan2(v.y, v.x);
}

}  // namespace

void BuildStroke(const std::vector<StrokePoint>& input, const StrokeStyle& style,
                 std::vector<Vertex>& vertices, std::vector<int>& indices) {
    if (input.empty()) return;
    StrokeWriter w(style, vertices, indices);

    // Indices of the points that count (repeats dropped).
    thread_local std::vector<int> kept;
    kept.clear();
    for (int i = 0; i < static_cast<int>(input.size()); ++i)
        if (kept.empty() || (input[i].position - input[kept.back()].position).SqrLength() > 1e-4f)
            kept.push_back(i);

    if (kept.size() == 1) {
        if (style.roundCaps) w.Fan(input[kept[0]], 0, 2 * kPi);
        return;
    }
    auto dirOf = [&](size_t k) {
        return (input[kept[k + 1]].position - input[kept[k]].position).Normalized();
    };

    size_t segments = kept.size() - 1;
    Vec2 prevDir;
    for (size_t k = 0; k < segments; ++k) {
        const StrokePoint& a = input[kept[k]];
        const StrokePoint& b = input[kept[k + 1]];
        Vec2 d = dirOf(k);
        Vec2 n{-d.y, d.x};
        if (k == 0 && style.roundCaps) {
            float base = AngleOf(n);
            w.Fan(a, base, base + kPi);  // from the left side round the back to the right side
        }
        if (k > 0 && style.roundJoins) {
            float cross = prevDir.x * d.y - prevDir.y * d.x;
            float dot = Vec2::Dot(prevDir, d);
            float turn = std::atan2(cross, dot);
            if (std::fabs(turn) > 0.02f) {
                // Fill the wedge on the outer side of the turn.
                Vec2 prevN{-prevDir.y, prevDir.x};
                Vec2 from = turn > 0 ? -prevN : prevN;
                float a0 = AngleOf(from);
                w.Fan(a, a0, a0 + turn);
            }
        }
        w.Segment(a, b, n);
        if (k + 1 == segments && style.roundCaps) {
            float base = AngleOf(-n);
            w.Fan(b, base, base + kPi);  // from the right side round the front to the left side
        }
        prevDir = d;
    }
}

}  // namespace engine
