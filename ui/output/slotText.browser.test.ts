// Slot text measured and drawn with the browser engine's fonts.
import { afterAll, beforeAll, expect, it } from "vitest";
import { defaultTextStyle, type TextStyle } from "../templates/template";
import { startWebHarness, withModule, type WebHarness } from "../e2e/web/harness";

let harness: WebHarness;
beforeAll(async () => {
  harness = await startWebHarness();
});
afterAll(async () => {
  await harness?.close();
});

const POINT_MM = 25.4 / 72;
const style = (overrides: Partial<TextStyle> = {}): TextStyle => ({ ...defaultTextStyle, ...overrides });

it("measures with the canvas's font metrics", async () => {
  const page = await harness.newPage();
  const widths = await withModule(page, "/output/slotText.ts", (m, s) => [
    m.measureTextWidth("iiii", 5, s),
    m.measureTextWidth("MMMM", 5, s),
    m.measureTextWidth("MMMM", 10, s),
  ], style());
  expect(widths[0]).toBeLessThan(widths[1]);
  expect(widths[2]).toBeCloseTo(2 * widths[1], 1);
});

it("shrinks curved text until its arc is within 300°, or stops at 3 pt", async () => {
  const page = await harness.newPage();
  const result = await withModule(
    page,
    "/output/slotText.ts",
    (m, s) => {
      const arc = (text: string) => {
        const layout = m.layoutSlotText(text, s, "circle", 50, 50);
        const radius = 25 - s.padding - 0.76 * layout.fontSizeMm;
        return { size: layout.fontSizeMm, arc: (m.measureTextWidth(text, layout.fontSizeMm, s) / radius) * (180 / Math.PI) };
      };
      const medium = "Curved text that runs much too far around this small button";
      return { medium: arc(medium), long: arc(medium.repeat(8)) };
    },
    style({ curve: "top" }),
  );
  expect(result.medium.size).toBeLessThan(11 * POINT_MM);
  expect(result.medium.size).toBeGreaterThan(3 * POINT_MM);
  expect(result.medium.arc).toBeLessThanOrEqual(300);
  expect(result.medium.arc).toBeGreaterThan(300 * 0.9);
  expect(result.long.size).toBeCloseTo(3 * POINT_MM);
  expect(result.long.arc).toBeGreaterThan(300);
});

it("shrinks a long word to fit before breaking it between characters", async () => {
  const page = await harness.newPage();
  const result = await withModule(
    page,
    "/output/slotText.ts",
    (m, s) => {
      const word = "Supercalifragilistic";
      const lines = (autoShrink: boolean, w: number) => {
        const layout = m.straightTextLayout(word, { ...s, autoShrink }, "rect", w, 40);
        return { size: layout.fontSizeMm, lines: layout.lines.map((line: { text: string }) => line.text) };
      };
      return { shrunk: lines(true, 30), fixed: lines(false, 30), smallest: lines(true, 8) };
    },
    style(),
  );
  expect(result.shrunk.lines).toEqual(["Supercalifragilistic"]);
  expect(result.shrunk.size).toBeLessThan(11 * POINT_MM);
  expect(result.fixed.size).toBeCloseTo(11 * POINT_MM);
  expect(result.fixed.lines.length).toBeGreaterThan(1);
  expect(result.fixed.lines.join("")).toBe("Supercalifragilistic");
  expect(result.smallest.size).toBeCloseTo(3 * POINT_MM);
  expect(result.smallest.lines.length).toBeGreaterThan(1);
});

it("draws curved text over the top of the circle, outlined", async () => {
  const page = await harness.newPage();
  const counts = await withModule(
    page,
    "/output/slotText.ts",
    (m, s) => {
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 200;
      const ctx = canvas.getContext("2d")!;
      ctx.scale(4, 4);
      m.drawSlotText(ctx, m.layoutSlotText("CURVED TEXT ON TOP", s, "circle", 50, 50), s, 4);
      const data = ctx.getImageData(0, 0, 200, 200).data;
      const count = { top: 0, bottom: 0, outline: 0 };
      for (let i = 0; i < data.length; i += 4) {
        if (data[i + 3] < 128) continue;
        if (i / 4 / 200 < 100) count.top++;
        else count.bottom++;
        if (data[i] > 200 && data[i + 1] < 60) count.outline++;
      }
      return count;
    },
    style({ curve: "top", color: "#000000", outlineColor: "#ff0000", outlineWidth: 0.3 }),
  );
  expect(counts.top).toBeGreaterThan(500);
  expect(counts.bottom).toBe(0);
  expect(counts.outline).toBeGreaterThan(50);
});
