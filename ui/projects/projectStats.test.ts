import { describe, expect, it } from "vitest";
import { makeSlotContent } from "./project";
import { packTemplate, photo, projectOn, gridTemplate, slot } from "./projectTestKit";
import { projectStats, type EffectiveDpi } from "./projectStats";

/** Stand-in for the renderer's figure: the photo's width per mm of slot, as dpi. */
const widthDpi: EffectiveDpi = (s, _bleed, adjust, meta) => (meta.width / (s.w * adjust.zoom)) * 25.4;

describe("projectStats", () => {
  it("counts filled and empty slots, photo use and low-resolution placements", () => {
    const project = projectOn(gridTemplate(), ["img_big", "img_small"]);
    project.images.img_small = { ...photo("img_small", 200, 200), name: "tiny.png" };
    project.pages[0].contents = {
      s1: makeSlotContent({ imageId: "img_big" }),
      s2: makeSlotContent({ imageId: "img_small" }),
      s3: makeSlotContent({ text: "   " }),
      stray: makeSlotContent({ imageId: "img_big" }),
    };
    project.pages.push({ id: "pg_2", contents: { s4: makeSlotContent({ imageId: "img_big", adjust: { zoom: 4 } }), s1: makeSlotContent({ imageId: "img_gone" }) } });
    const stats = projectStats(project, 200, widthDpi);
    expect(stats).toMatchObject({ pages: 2, slotsPerPage: 4, filled: 4, empty: 4, usage: { img_big: 2, img_small: 1, img_gone: 1 } });
    expect(stats.lowDpi).toEqual([
      { pageIndex: 0, slotId: "s2", dpi: 127, imageName: "tiny.png" },
      { pageIndex: 1, slotId: "s4", dpi: 158.75, imageName: "img_big.jpg" },
    ]);
    expect(projectStats(project, 100, widthDpi).lowDpi).toEqual([]);
    // By default the renderer's placement judges: 200 px over 40 mm, and 800 px over 40 mm zoomed 4 times.
    const byRenderer = projectStats(project).lowDpi.map((entry) => [entry.slotId, Math.round(entry.dpi)]);
    expect(byRenderer).toEqual([["s2", 127], ["s4", 127]]);
  });

  it("counts a pack sheet over its own slots", () => {
    const project = projectOn(packTemplate(), ["img_a"]);
    project.pages[0].slots = [slot("st_1", 0, 0), slot("st_2", 50, 0)];
    project.pages[0].contents = { st_1: makeSlotContent({ imageId: "img_a" }) };
    expect(projectStats(project)).toMatchObject({ pages: 1, slotsPerPage: 0, filled: 1, empty: 1, usage: { img_a: 1 } });
  });
});
