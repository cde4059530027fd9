// Ship, enemies, shots, explosions, boss and items. Shapes are drawn in a 32-unit design square
// (96 units for the boss), facing right for the ship and left for everything that comes at it.
#include <cmath>

#include "Art.h"
#include "Painter.h"

namespace {

const double kPi = 3.14159265358979323846;

// Frame phase 0..1 of an animation row.
double Phase(int frame, int frames)
{
    // Dividing by frames, not frames - 1, keeps 1.0 out, so a looping row does not show its first
    // picture twice: 4 frames give 0, 0.25, 0.5 and 0.75.
    return frames > 1 ? static_cast<double>(frame) / frames : 0.0;
}

// Even and odd variants get different hulls. Later shapes cover earlier ones, so the wings come
// before the hull that hides their roots. The caller sets the transform beforehand and calls
// Finish afterwards.
void PaintShip(Painter& p, const ImageSet& set, int frame, int frames)
{
    Rgb hull = set.Colour("hull"), dark = set.Colour("hullDark"), accent = set.Colour("accent");
    // The absolute sine keeps the flame between 4 and 6.5 units long; frame 0 gives 4 + 2.5 *
    // sin(0.7), about 5.6.
    double flame = 4.0 + 2.5 * std::fabs(std::sin(Phase(frame, frames) * kPi * 2.0 + 0.7));
    if (set.variant % 2 == 0) {
        p.Glow(Polygon({5, 13.5, 5, 18.5, 5 - flame, 16}), set.Colour("flame"));
        p.Part(Polygon({9, 16, 18, 16, 12, 27, 7, 27}), dark);
        p.Part(Polygon({9, 16, 18, 16, 12, 5, 7, 5}), dark);
        p.Part(Polygon({4, 12.5, 21, 11.5, 29, 16, 21, 20.5, 4, 19.5}), hull);
        p.Part(Polygon({6, 14.5, 16, 14.5, 16, 17.5, 6, 17.5}), accent);
        p.Glow(Ellipse(21, 15.5, 3.6, 2.0), set.Colour("cockpit"));
    } else {
        p.Glow(Polygon({6, 13, 6, 19, 6 - flame, 16}), set.Colour("flame"));
        p.Part(Polygon({7, 13, 14, 13, 8, 4}), dark);
        p.Part(Polygon({7, 19, 14, 19, 8, 28}), dark);
        p.Part(Ellipse(16, 16, 11.5, 6), hull);
        p.Part(Polygon({20, 13.5, 30, 16, 20, 18.5}), accent);
        p.Glow(Circle(18, 15, 2.6), set.Colour("cockpit"));
    }
}

// The kind picks both the colour name and the shape; any kind other than 0, 1 or 2 gets the
// carrier's shape.
void PaintEnemy(Painter& p, const ImageSet& set, int kind, int frame, int frames)
{
    Rgb body = set.Colour("enemy" + std::to_string(kind)), dark = set.Colour("enemyDark");
    Rgb eye = set.Colour("eye");
    double t = Phase(frame, frames);
    switch (kind) {
    case 0:  // drone: a round body in a spinning band
        if (set.variant % 2 == 0) {
            // Drawn before the body, so the band shows only where it sticks out, 5 units on either
            // side.
            p.Part(Ellipse(16, 16, 14, 4.5), dark);
            p.Part(Circle(16, 16, 9), body);
        } else {
            p.Part(Polygon({16, 3, 29, 16, 16, 29, 3, 16}), body);
            p.Part(Ring(16, 16, 7, 9), dark);
        }
        p.Glow(Circle(12.5, 16, 3.2), eye);
        for (int i = 0; i < 3; ++i) {
            // The lights sit a third of a turn apart and go round once per loop, so the last frame
            // leads back into the first.
            double a = (t + i / 3.0) * 2.0 * kPi;
            p.Glow(Circle(16 + 12 * std::cos(a), 16 + 3.5 * std::sin(a), 1.6), eye);
        }
        break;
    case 1:  // dart: an arrowhead flying left
        // The tail is on the right, and the flame's tip swings between x 28.5 and 31.5.
        p.Glow(Polygon({26, 14, 26, 18, 30 + 1.5 * std::sin(t * 2 * kPi), 16}), set.Colour("flame"));
        if (set.variant % 2 == 0)
            p.Part(Polygon({3, 16, 20, 7, 27, 9, 22, 16, 27, 23, 20, 25}), body);
        else
            p.Part(Polygon({2, 16, 14, 10, 27, 5, 23, 16, 27, 27, 14, 22}), body);
        p.Part(Polygon({10, 16, 20, 13, 20, 19}), dark);
        p.Glow(Ellipse(13, 16, 2.5, 1.5), eye);
        break;
    case 2: {  // turret: a dome on a foot, barrel raised toward the upper left
        double blink = frame == 0 ? 1.0 : 0.5;
        p.Part(Capsule(16, 19, 6, 10, 2.6), dark);
        // The box cuts the ellipse at its centre line, y 23, so only the upper half is left as the
        // dome. It hides the barrel's lower end, and the foot continues from the same line.
        p.Part(Minus(Ellipse(16, 23, 10, 9), Box(0, 23, 32, 10)), body);
        p.Part(Box(4, 23, 24, 7), dark);
        p.Glow(Circle(16, 18, 2.2), Shade(eye, blink));
        break;
    }
    default: {  // carrier: an armoured pod whose hatch opens
        // Half a sine wave opens the hatch from 2.5 to 5.5 and closes it again: 4 frames give 2.5,
        // 4.6, 5.5 and 4.6. It stays inside the dark circle of radius 8.
        double open = 2.5 + 3.0 * std::fabs(std::sin(t * kPi));
        p.Part(Polygon({3, 16, 9, 5, 23, 5, 29, 16, 23, 27, 9, 27}), body);
        p.Part(Circle(16, 16, 8), dark);
        p.Glow(Circle(16, 16, open), eye);
        p.Glow(Box(8, 9, 3, 2), eye);
        p.Glow(Box(21, 21, 3, 2), eye);
        break;
    }
    }
}

// Both layers are glows and the caller does not call Finish, so the shot looks alike in every fill
// style and has no outline.
void PaintPlayerShot(Painter& p, const ImageSet& set)
{
    p.Glow(Capsule(7, 16, 26, 16, 3.0), set.Colour("shot"));
    p.Glow(Capsule(10, 16, 24, 16, 1.3), set.Colour("shotCore"));
}

// Enemy bullets always carry a dark edge and a light core so they read on every background.
void PaintEnemyShot(Cell& cell, const ImageSet& set)
{
    // This paints on the cell directly instead of through a Painter, so neither the fill style nor
    // the set's outline width applies.
    Rgb rim = set.Colour("bullet"), core = set.Colour("bulletCore");
    if (set.rotateEnemyShots) {
        // Drawn pointing left: the game turns it by its direction plus half a turn.
        cell.Fill(Polygon({6, 16, 13, 11.5, 24, 13.5, 24, 18.5, 13, 20.5}), Flat(rim));
        cell.Fill(Polygon({9, 16, 14, 14, 21, 15, 21, 17, 14, 18}), Flat(core));
    } else {
        // A round bullet looks the same from every direction and needs no turning.
        cell.Fill(Circle(16, 16, 5.5), Flat(rim));
        cell.Fill(Circle(16, 16, 2.8), Flat(core));
    }
    cell.Outline(1.5, set.Colour("bulletEdge"));
}

void PaintExplosion(Painter& p, const ImageSet& set, int row, int frame, int frames)
{
    // Unlike Phase, this reaches 1.0 on the last frame, since an explosion ends rather than loops:
    // 4 frames give 0, 1/3, 2/3 and 1. A single frame shows the halfway state.
    double t = frames > 1 ? static_cast<double>(frame) / (frames - 1) : 0.5;
    Rgb hot = set.Colour("blastHot"), cool = set.Colour("blastCool");
    if (row == 0) {  // hit spark: a small star that opens
        double r = 4.0 + 7.0 * t;
        Rgb c = Mix(hot, cool, t);
        // Each capsule runs through the centre, so four of them at 45 degree steps make eight
        // points. They grow from 4 to 11 units while their thickness halves.
        for (int i = 0; i < 4; ++i) {
            double a = i * kPi / 4.0;
            p.Glow(Capsule(16 - r * std::cos(a), 16 - r * std::sin(a), 16 + r * std::cos(a), 16 + r * std::sin(a),
                           1.4 * (1.0 - 0.5 * t)),
                   c);
        }
        p.Glow(Circle(16, 16, 3.0 * (1.0 - t) + 1.0), hot);
    } else {  // blast: a fireball of puffs that grows and darkens into a ring
        double r = 5.0 + 8.5 * t;
        Shape ball = Circle(16, 16, r);
        for (int i = 0; i < 5; ++i) {
            // Adding t turns the puffs slightly as the ball grows. They reach 1.15 * r from the
            // centre, at most about 15.5 units, which still fits the 16 units to the edge.
            double a = i * 2.0 * kPi / 5.0 + t;
            ball = Union(ball, Circle(16 + r * 0.7 * std::cos(a), 16 + r * 0.7 * std::sin(a), r * 0.45));
        }
        // The hole is cut after the puffs are joined, so it goes through them too. It grows to
        // half of r on the last frame, 6.75 of 13.5 units.
        if (t > 0.6) ball = Minus(ball, Circle(16, 16, r * (t - 0.5)));
        p.Glow(ball, Mix(hot, cool, t));
        // The hot core shrinks to radius 0 on the last frame.
        p.Glow(Circle(16, 16, r * 0.45 * (1.0 - t)), set.Colour("shotCore"));
    }
}

void PaintBoss(Painter& p, const ImageSet& set, int frame, int frames)
{
    Rgb body = set.Colour("boss"), dark = set.Colour("bossDark"), core = set.Colour("bossCore");
    // Swings between 0.85 and 1.15, so the fortress core's radius runs from 9.35 to 12.65 units.
    double pulse = 1.0 + 0.15 * std::sin(Phase(frame, frames) * 2.0 * kPi);
    if (set.variant % 2 == 0) {  // fortress
        p.Part(Polygon({70, 14, 92, 6, 86, 30}), dark);
        p.Part(Polygon({70, 82, 92, 90, 86, 66}), dark);
        p.Part(Box(8, 26, 30, 8), dark);
        p.Part(Box(8, 62, 30, 8), dark);
        // The body follows the fins and the two bars so that it covers their inner ends.
        p.Part(Polygon({16, 48, 34, 18, 78, 12, 90, 48, 78, 84, 34, 78}), body);
        p.Part(Polygon({46, 22, 72, 20, 80, 48, 72, 76, 46, 74, 56, 48}), dark);
        p.Glow(Circle(38, 48, 11 * pulse), core);
        p.Glow(Circle(35, 46, 4), set.Colour("shotCore"));
    } else {  // beast
        p.Part(Polygon({60, 20, 90, 4, 80, 30}), dark);
        p.Part(Polygon({60, 76, 90, 92, 80, 66}), dark);
        p.Part(Ellipse(54, 48, 36, 30), body);
        p.Part(Polygon({6, 40, 30, 34, 30, 46}), dark);
        p.Part(Polygon({6, 58, 30, 52, 30, 64}), dark);
        p.Part(Ellipse(62, 48, 18, 20), dark);
        p.Glow(Circle(32, 36, 6 * pulse), core);
        p.Glow(Circle(32, 60, 6 * pulse), core);
        // This circle keeps its size while the two in front pulse.
        p.Glow(Circle(62, 48, 8), core);
    }
}

// Unlike the other painters, this one sets its own transform and calls Finish itself, so the
// caller only stamps. The kind must be 0 to 2, as it indexes the letters.
void PaintItem(Painter& p, const ImageSet& set, int kind, int frame, int frames)
{
    static const char letters[3] = {'P', 'B', 'O'};
    // Animated items pulse; pixel art keeps its blocks whole and only the shine moves.
    double bob = set.pixel > 1 ? 1.0 : 1.0 + 0.08 * std::sin(Phase(frame, frames) * 2.0 * kPi);
    p.Canvas().SetTransform(0.0, bob * p.Canvas().Width() / 32.0, 32.0);
    p.Part(Ellipse(16, 16, 12, 9), set.Colour("item" + std::to_string(kind)));
    // The 10 by 14 box gives glyph blocks of exactly 2 by 2 units, centred on the item.
    PaintGlyph(&p, letters[kind], 11, 9, 10, 14, set.Colour("itemLetter"));
    if (frames > 1) {
        double a = Phase(frame, frames) * 2.0 * kPi;
        p.Glow(Circle(16 + 8 * std::cos(a), 16 + 5 * std::sin(a), 1.6), set.Colour("shotCore"));
    }
    p.Finish();
}

}  // namespace

// Each frame gets a fresh canvas: set the transform, paint, finish where the sprite takes an
// outline, then stamp. Frames run along x, and kinds or poses run down y.
void DrawSprites(const ImageSet& set, Atlas* atlas)
{
    const SetLayout& l = set.layout;
    // Row 0 is the level ship; rows 1 and 2 tilt by the same amount in opposite directions.
    static const double tilt[3] = {0.0, 0.22, -0.22};
    for (int row = 0; row < 3; ++row)
        for (int f = 0; f < l.ship.frames; ++f) {
            Painter p(set, l.ship.cell, l.ship.cell);
            // The scale maps 32 design units onto the cell, so a 64 pixel cell has 2 pixels per
            // unit.
            p.Canvas().SetTransform(tilt[row], l.ship.cell / 32.0, 32.0);
            PaintShip(p, set, f, l.ship.frames);
            p.Finish();
            p.Stamp(atlas, l.ship.x + f * l.ship.cell, l.ship.y + row * l.ship.cell);
        }
    for (int kind = 0; kind < 4; ++kind)
        for (int f = 0; f < l.enemy.frames; ++f) {
            Painter p(set, l.enemy.cell, l.enemy.cell);
            p.Canvas().SetTransform(0.0, l.enemy.cell / 32.0, 32.0);
            PaintEnemy(p, set, kind, f, l.enemy.frames);
            p.Finish();
            p.Stamp(atlas, l.enemy.x + f * l.enemy.cell, l.enemy.y + kind * l.enemy.cell);
        }
    for (int f = 0; f < l.shot.frames; ++f) {
        Painter p(set, l.shot.cell, l.shot.cell);
        p.Canvas().SetTransform(0.0, l.shot.cell / 32.0, 32.0);
        PaintPlayerShot(p, set);
        p.Stamp(atlas, l.shot.x + f * l.shot.cell, l.shot.y);
    }
    for (int f = 0; f < l.enemyShot.frames; ++f) {
        Cell cell(l.enemyShot.cell, l.enemyShot.cell, set.pixel);
        cell.SetTransform(0.0, l.enemyShot.cell / 32.0, 32.0);
        PaintEnemyShot(cell, set);
        cell.Stamp(atlas, l.enemyShot.x + f * l.enemyShot.cell, l.enemyShot.y);
    }
    // Row 0 is the hit spark and row 1 the blast. Finish is left out, so neither gets an outline
    // or hatching.
    for (int row = 0; row < 2; ++row)
        for (int f = 0; f < l.effect.frames; ++f) {
            Painter p(set, l.effect.cell, l.effect.cell);
            p.Canvas().SetTransform(0.0, l.effect.cell / 32.0, 32.0);
            PaintExplosion(p, set, row, f, l.effect.frames);
            p.Stamp(atlas, l.effect.x + f * l.effect.cell, l.effect.y + row * l.effect.cell);
        }
    for (int f = 0; f < l.boss.frames; ++f) {
        Painter p(set, l.boss.cell, l.boss.cell);
        // The boss is designed on 96 units, so both the scale and the design size differ from the
        // other sprites.
        p.Canvas().SetTransform(0.0, l.boss.cell / 96.0, 96.0);
        PaintBoss(p, set, f, l.boss.frames);
        p.Finish();
        p.Stamp(atlas, l.boss.x + f * l.boss.cell, l.boss.y);
    }
    for (int kind = 0; kind < 3; ++kind)
        for (int f = 0; f < l.item.frames; ++f) {
            Painter p(set, l.item.cell, l.item.cell);
            PaintItem(p, set, kind, f, l.item.frames);
            p.Stamp(atlas, l.item.x + f * l.item.cell, l.item.y + kind * l.item.cell);
        }
}

void DrawHud(const ImageSet& set, Atlas* atlas)
{
    const SetLayout& l = set.layout;
    // Life icon: the ship, level.
    Painter life(set, l.iconSize, l.iconSize);
    // The factor 0.9 draws the ship a little smaller than the icon.
    life.Canvas().SetTransform(0.0, l.iconSize / 32.0 * 0.9, 32.0);
    PaintShip(life, set, 0, 1);
    life.Finish();
    life.Stamp(atlas, l.iconX, l.iconY);
    // Bomb icon: a round bomb with a lit fuse.
    Painter bomb(set, l.iconSize, l.iconSize);
    bomb.Canvas().SetTransform(0.0, l.iconSize / 32.0, 32.0);
    // The fuse comes first so that the bomb's body covers its lower end. Colour and letter match
    // item kind 1.
    bomb.Part(Capsule(21, 11, 25, 6, 1.4), set.Colour("hullDark"));
    bomb.Part(Circle(15, 18, 10), set.Colour("item1"));
    PaintGlyph(&bomb, 'B', 10, 11, 10, 14, set.Colour("itemLetter"));
    bomb.Glow(Circle(26, 5, 2.5), set.Colour("flame"));
    bomb.Finish();
    bomb.Stamp(atlas, l.iconX, l.iconY + l.iconSize);
    // Digits 0..4 on the first row, 5..9 on the second, with a dark edge for any background.
    for (int d = 0; d < 10; ++d) {
        // Digits use a pixel size of 1 whatever the set's own, and a scale of 1, so the measures
        // below are atlas pixels.
        Cell cell(l.digitWidth, l.digitHeight, 1);
        cell.SetTransform(0.0, 1.0, l.digitWidth);
        double m = 2.0;
        const char* bits = Glyph(static_cast<char>('0' + d));
        // The margin of 2 on each side leaves room for the 1 pixel edge added afterwards.
        double bw = (l.digitWidth - 2 * m) / 5.0, bh = (l.digitHeight - 2 * m) / 7.0;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (bits[row * 5 + col] == '1')
                    cell.Fill(Box(m + col * bw, m + row * bh, bw + 0.01, bh + 0.01),
                              VerticalGradient(0, set.Colour("digit"), l.digitHeight,
                                               Shade(set.Colour("digit"), 0.75)));
        cell.Outline(1.0, set.Colour("digitEdge"));
        // Digit 7, for example, lands in column 2 of row 1.
        cell.Stamp(atlas, l.digitX + (d % 5) * l.digitWidth, l.digitY + (d / 5) * l.digitHeight);
    }
    // Boss bar: the full bar, and below it the empty background it is drawn over.
    Rgb low = set.Colour("barLow"), high = set.Colour("barHigh"), back = set.Colour("barBack");
    for (int x = 0; x < l.barWidth; ++x)
        for (int y = 0; y < l.barHeight; ++y) {
            // The colour runs from low at the left to high at the right. The bar must be at least
            // 2 pixels wide, because the divisor is barWidth - 1.
            Rgb c = Mix(low, high, static_cast<double>(x) / (l.barWidth - 1));
            if (y == 0) c = Shade(c, 1.3);
            if (y == l.barHeight - 1) c = Shade(c, 0.7);
            atlas->Set(l.barX + x, l.barY + y, c);
            bool frame = x == 0 || y == 0 || x == l.barWidth - 1 || y == l.barHeight - 1;
            // The empty bar starts barHeight rows further down and has a darker frame one pixel
            // wide.
            atlas->Set(l.barX + x, l.barY + l.barHeight + y, frame ? Shade(back, 0.5) : back);
        }
}
