// Slot text layout with the measurer used where there is no canvas (0.55 em a character).
import { describe, expect, it } from "vitest";
import { defaultTextStyle, type TextStyle } from "../templates/template";
import {
  MIN_FONT_MM,
  POINT_MM,
  cssFont,
  curvedTextLayout,
  layoutSlotText,
  measureTextWidth,
  normaliseFontFamily,
  straightTextLayout,
  textBox,
  wrapLine,
} from "./slotText";

const style = (overrides: Partial<TextStyle> = {}): TextStyle => ({ ...defaultTextStyle, ...overrides });
const byLength = (text: string) => text.length;

describe("fonts", () => {
  it.each([
    ["Helvetica, Arial, sans-serif", "Helvetica, Arial, sans-serif"],
    ["Open Sans", '"Open Sans", sans-serif'],
    ['Comic "Neue" Pro, , cursive', '"Comic Neue Pro", cursive'],
    ["'Times New Roman', Serif", "'Times New Roman', Serif"],
    ["", "sans-serif"],
  ])("normalises %j to %j", (family, expected) => {
    expect(normaliseFontFamily(family)).toBe(expected);
  });

  it("writes the canvas font with style, two decimals and a smallest size", () => {
    expect(cssFont(style({ bold: true, italic: true, fontFamily: "Open Sans" }), 12.345)).toBe(
      'italic bold 12.35px "Open Sans", sans-serif',
    );
    expect(cssFont(style(), 0.1)).toBe("0.50px Helvetica, Arial, sans-serif");
  });

  it("estimates widths without a canvas: 1 em for wide characters, 0.55 em for others", () => {
    expect(measureTextWidth("ab", 10, style())).toBeCloseTo(11);
    expect(measureTextWidth("日本a", 10, style())).toBeCloseTo(25.5);
  });
});

describe("textBox", () => {
  it.each<[string, Parameters<typeof textBox>, object]>([
    ["a rectangle less padding and indents", ["rect", 40, 20, 2, 3, 1], { x: 5, y: 2, w: 32, h: 16 }],
    ["72 % of a circle", ["circle", 50, 50, 2, 0, 0], { x: 9, y: 9, w: 32, h: 32 }],
    ["72 % of a heart, raised", ["heart", 50, 50, 2, 0, 0], { x: 9, y: 7, w: 32, h: 32 }],
    ["half a star", ["star", 40, 40, 0, 0, 0], { x: 10, y: 10, w: 20, h: 20 }],
    ["80 % of a polygon", ["polygon", 50, 50, 0, 0, 0], { x: 5, y: 5, w: 40, h: 40 }],
    ["at least 1 mm", ["rect", 4, 4, 3, 0, 0], { x: 3, y: 3, w: 1, h: 1 }],
  ])("is %s", (_, args, expected) => {
    const box = textBox(...args);
    for (const [key, value] of Object.entries(expected)) expect(box[key as keyof typeof box]).toBeCloseTo(value as number);
  });
});

describe("wrapLine", () => {
  it.each<[string, number, string[]]>([
    ["", 5, [""]],
    ["short", 10, ["short"]],
    ["one two three", 7, ["one two", "three"]],
    ["one two", 3, ["one", "two"]],
    ["  lead and trail  ", 8, ["  lead", "and", "trail"]],
    ["abcdefgh", 3, ["abc", "def", "gh"]],
    ["ab cdefghij", 3, ["ab", "cde", "fgh", "ij"]],
    ["x       y", 3, ["x", "y"]],
    ["wide", 0.5, ["w", "i", "d", "e"]],
  ])("wraps %j at %d", (line, width, expected) => {
    expect(wrapLine(line, width, byLength)).toEqual(expected);
  });
});

describe("straightTextLayout", () => {
  it("centres a line in the box with its baseline 0.76 em below the line's top", () => {
    const layout = straightTextLayout("Hi", style(), "rect", 40, 20);
    const size = 11 * POINT_MM;
    expect(layout.fontSizeMm).toBeCloseTo(size);
    expect(layout.glyphs).toBeNull();
    expect(layout.lines).toHaveLength(1);
    expect(layout.lines[0].x).toBeCloseTo(20);
    expect(layout.lines[0].y).toBeCloseTo(2 + (16 - size) / 2 + 0.76 * size);
  });

  it("sets paragraphs at the line pitch, aligned to the box's edges", () => {
    const layout = straightTextLayout("a\r\nb\rc", style({ align: "right", vAlign: "top", lineHeight: 1.5, autoShrink: false }), "rect", 40, 40);
    const size = 11 * POINT_MM;
    expect(layout.lines.map((line) => line.text)).toEqual(["a", "b", "c"]);
    expect(layout.lines.map((line) => line.x)).toEqual([38, 38, 38]);
    layout.lines.forEach((line, i) => expect(line.y).toBeCloseTo(2 + 0.76 * size + i * 1.5 * size));
    const bottom = straightTextLayout("a\nb", style({ align: "left", vAlign: "bottom", indentLeft: 4 }), "rect", 40, 40);
    expect(bottom.lines[0].x).toBe(6);
    expect(bottom.lines[1].y).toBeCloseTo(38 - size + 0.76 * size);
  });

  it("shrinks a word that is too wide before breaking it, and breaks it only at 3 pt", () => {
    // 13 characters at 0.55 em: 11 pt is 27.4 mm wide, in a 20 mm box.
    const fitting = straightTextLayout("Unbreakables!", style(), "rect", 24, 40);
    expect(fitting.lines.map((line) => line.text)).toEqual(["Unbreakables!"]);
    expect(fitting.fontSizeMm).toBeLessThan(11 * POINT_MM);
    expect(13 * 0.55 * fitting.fontSizeMm).toBeLessThanOrEqual(20);
    expect(13 * 0.55 * (fitting.fontSizeMm / 0.93)).toBeGreaterThan(20);

    const fixed = straightTextLayout("Unbreakables!", style({ autoShrink: false }), "rect", 24, 40);
    expect(fixed.fontSizeMm).toBeCloseTo(11 * POINT_MM);
    expect(fixed.lines.length).toBeGreaterThan(1);

    const tiny = straightTextLayout("Unbreakables!", style(), "rect", 6, 40);
    expect(tiny.fontSizeMm).toBeCloseTo(MIN_FONT_MM);
    expect(tiny.lines.map((line) => line.text).join("")).toBe("Unbreakables!");
    expect(tiny.lines.length).toBeGreaterThan(1);
  });

  it("shrinks text that is too tall, down to 3 pt at the least", () => {
    const many = Array.from({ length: 40 }, (_, i) => `line ${i}`).join("\n");
    expect(straightTextLayout(many, style(), "rect", 40, 10).fontSizeMm).toBeCloseTo(MIN_FONT_MM);
    const few = straightTextLayout("a\nb\nc", style({ fontSize: 30 }), "rect", 40, 20);
    const height = 2 * 1.2 * few.fontSizeMm + few.fontSizeMm;
    expect(height).toBeLessThanOrEqual(16 + 1e-6);
    expect(few.fontSizeMm).toBeLessThan(30 * POINT_MM);
  });
});

describe("curvedTextLayout", () => {
  it("places a short text over the top of the circle, centred and upright", () => {
    const layout = curvedTextLayout("I", style({ curve: "top" }), 50, 50);
    const size = 11 * POINT_MM;
    const radius = 25 - 2 - 0.76 * size;
    expect(layout).toMatchObject({ align: "center", lines: [] });
    expect(layout.fontSizeMm).toBeCloseTo(size);
    const [glyph] = layout.glyphs!;
    expect(glyph.ch).toBe("I");
    expect(glyph.x).toBeCloseTo(25);
    expect(glyph.y).toBeCloseTo(25 - radius);
    expect(glyph.angle).toBeCloseTo(0);
  });

  it("runs left to right along the bottom, and the letters' order holds on both curves", () => {
    const bottom = curvedTextLayout("AB", style({ curve: "bottom" }), 50, 50).glyphs!;
    const size = 11 * POINT_MM;
    const radius = 23 - 0.24 * size;
    expect(bottom[0].x).toBeLessThan(25);
    expect(bottom[1].x).toBeGreaterThan(25);
    expect(Math.hypot(bottom[0].x - 25, bottom[0].y - 25)).toBeCloseTo(radius);
    expect(bottom[0].y).toBeGreaterThan(25);
    const top = curvedTextLayout("A\n  B", style({ curve: "top" }), 50, 50).glyphs!;
    expect(top.map((glyph) => glyph.ch)).toEqual(["A", " ", "B"]);
    expect(top[0].x).toBeLessThan(top[2].x);
  });

  it("shrinks long text until its arc is within 300°, or stops at 3 pt", () => {
    const arc = (text: string, layout: ReturnType<typeof curvedTextLayout>) =>
      (text.length * 0.55 * layout.fontSizeMm) / (23 - 0.76 * layout.fontSizeMm);
    const medium = "A text that is much too long to go around this little circle";
    const shrunk = curvedTextLayout(medium, style({ curve: "top" }), 50, 50);
    expect(shrunk.fontSizeMm).toBeLessThan(11 * POINT_MM);
    expect(arc(medium, shrunk)).toBeLessThanOrEqual((300 * Math.PI) / 180);
    expect(shrunk.fontSizeMm).toBeGreaterThan(MIN_FONT_MM);

    const long = medium.repeat(6);
    const smallest = curvedTextLayout(long, style({ curve: "top" }), 50, 50);
    expect(smallest.fontSizeMm).toBeCloseTo(MIN_FONT_MM);
    expect(arc(long, smallest)).toBeGreaterThan((300 * Math.PI) / 180);

    expect(curvedTextLayout(medium, style({ curve: "top", autoShrink: false }), 50, 50).fontSizeMm).toBeCloseTo(11 * POINT_MM);
  });
});

describe("layoutSlotText", () => {
  it("curves text only in circles and ellipses, and hands back cached layouts", () => {
    const curved = style({ curve: "bottom" });
    expect(layoutSlotText("Hi", curved, "circle", 40, 40).glyphs).not.toBeNull();
    expect(layoutSlotText("Hi", curved, "ellipse", 50, 40).glyphs).not.toBeNull();
    expect(layoutSlotText("Hi", curved, "rect", 40, 40).glyphs).toBeNull();
    expect(layoutSlotText("Hi", style(), "circle", 40, 40).glyphs).toBeNull();
    expect(layoutSlotText("Hi", curved, "circle", 40, 40)).toBe(layoutSlotText("Hi", { ...curved }, "circle", 40, 40));
  });
});
