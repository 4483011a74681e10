import DxfParser, { type IPolylineEntity } from "dxf-parser";
import { afterAll, describe, expect, it } from "vitest";
import type { ImageMeta } from "../projects/imageMeta";
import { createProject, emptySlotContent, type Page, type Project } from "../projects/project";
import { makeTemplate, newGenerator, type Shape, type Slot, type Template } from "../templates/template";
import { cutFiles, cutLinesDxf, cutLinesSvg, cutPaths, escapeXml, templateCutSvg } from "./cutFiles";
import { pdfFolder } from "./pdfReaders.testing";
import { renderSvg, xmllintCheck } from "./svgReaders.testing";

const LETTER = { width: 215.9, height: 279.4 };

const slot = (id: string, x: number, y: number, w: number, h: number, shape: Shape, rotation = 0): Slot => ({
  id,
  x,
  y,
  w,
  h,
  rotation,
  shape,
});

const template = (slots: Slot[], page = LETTER, name = "Test sheet"): Template => makeTemplate({ name, page, slots });

function polylines(dxf: string): IPolylineEntity[] {
  const parsed = new DxfParser().parseSync(dxf);
  if (!parsed) throw new Error("the DXF reader read nothing");
  return parsed.entities.map((entity) => {
    expect(entity.type).toBe("POLYLINE");
    expect(entity.layer).toBe("CUT");
    return entity as IPolylineEntity;
  });
}

// A photo whose traced outline is its whole 40 × 40 picture less a 5-pixel margin.
const photo = (id: string): ImageMeta => ({
  id,
  name: `${id}.png`,
  width: 40,
  height: 40,
  bytes: 100,
  mime: "image/png",
  addedAt: 0,
  outline: { d: "M5 5L35 5L35 35L5 35Z", source: "alpha" },
});

/** A layout of three contour slots: one with a known photo, one whose photo is unknown, one empty. */
function contourLayout(): Project {
  const contour: Shape = { kind: "contour", border: 2 };
  const project = createProject(
    template([slot("a", 10, 10, 50, 50, contour), slot("b", 70, 10, 50, 50, contour), slot("c", 130, 10, 50, 50, contour)]),
    "Stickers & more",
  );
  const known = photo("img_000000000000000000000001");
  project.images = { [known.id]: known };
  project.pages[0].contents = {
    a: { ...emptySlotContent(), imageId: known.id },
    b: { ...emptySlotContent(), imageId: "img_00000000000000000000dead" },
  };
  return project;
}

describe("cutLinesDxf", () => {
  it("writes a circle as one closed polyline of 64 vertices", () => {
    const [circle, ...rest] = polylines(cutLinesDxf(template([slot("a", 10, 10, 50, 50, { kind: "circle" })], { width: 100, height: 100 })));
    expect(rest).toHaveLength(0);
    expect(circle.shape).toBe(true);
    expect(circle.vertices).toHaveLength(64);
    // The circle starts at its right-most point; y is measured up from the bottom edge.
    expect(circle.vertices[0]).toMatchObject({ x: 60, y: 65 });
    // Cubic curves stray from the true circle by under 0.03 %.
    for (const vertex of circle.vertices) expect(Math.abs(Math.hypot(vertex.x - 35, vertex.y - 65) - 25)).toBeLessThan(0.01);
  });

  it("measures y up from the bottom of the page, to 0.001 mm", () => {
    const [rect] = polylines(cutLinesDxf(template([slot("a", 12.34567, 20, 50, 30, { kind: "rect" })])));
    expect(rect.vertices.map(({ x, y }) => [x, y])).toEqual([
      [12.346, 259.4],
      [62.346, 259.4],
      [62.346, 229.4],
      [12.346, 229.4],
    ]);
  });

  it("places rotated slots on the page", () => {
    const [rect] = polylines(cutLinesDxf(template([slot("a", 10, 20, 50, 30, { kind: "rect" }, 90)])));
    // Turned about its centre (35, 35): 30 wide and 50 high.
    const xs = rect.vertices.map((v) => v.x);
    const ys = rect.vertices.map((v) => v.y);
    expect([Math.min(...xs), Math.max(...xs)]).toEqual([20, 50]);
    expect([Math.min(...ys), Math.max(...ys)]).toEqual([219.4, 269.4]);
  });

  it("is R12 in millimetres, every line ending CR LF, the last one EOF", () => {
    const dxf = cutLinesDxf(template([slot("a", 0, 0, 20, 20, { kind: "rect" })], { width: 100.5, height: 80 }));
    expect(dxf.endsWith("0\r\nEOF\r\n")).toBe(true);
    expect(dxf.replace(/\r\n/g, "")).not.toMatch(/[\r\n]/);
    const header = new DxfParser().parseSync(dxf)!.header;
    expect(header).toMatchObject({ $ACADVER: "AC1009", $INSUNITS: 4, $EXTMIN: { x: 0, y: 0 }, $EXTMAX: { x: 100.5, y: 80 } });
  });

  it("writes a template without slots as an empty drawing", () => {
    expect(polylines(cutLinesDxf(template([])))).toEqual([]);
  });
});

describe("cutPaths", () => {
  it("lists slots in fill order", () => {
    const rect: Shape = { kind: "rect" };
    const paths = cutPaths(template([slot("late", 100, 100, 10, 10, rect), slot("early", 10, 10, 10, 10, rect)]));
    expect(paths.map((path) => path[0])).toEqual([
      { t: "M", x: 10, y: 10 },
      { t: "M", x: 100, y: 100 },
    ]);
  });

  it("cuts a sheet's contour slots around their photos and leaves out those without one", () => {
    const project = contourLayout();
    const [around] = cutPaths(project.template, project.pages[0], project.images);
    expect(cutPaths(project.template, project.pages[0], project.images)).toHaveLength(1);
    // Without a page every slot cuts its placeholder.
    expect(cutPaths(project.template)).toHaveLength(3);
    expect(around).not.toEqual(cutPaths(project.template)[0]);
  });

  it("takes a packed sheet's own slots", () => {
    const packed = template([]);
    packed.generator = { ...newGenerator({ kind: "circle" }, 20), arrangement: "pack" };
    const page: Page = { id: "pg_1", contents: {}, slots: [slot("st", 5, 5, 20, 20, { kind: "rect" })] };
    expect(cutPaths(packed, page)).toHaveLength(1);
    expect(cutPaths(packed, { id: "pg_2", contents: {} })).toHaveLength(0);
  });
});

describe("cut-line SVG", () => {
  const folder = pdfFolder();
  afterAll(() => folder.remove());

  it("is read as XML and rendered at real size with the cut line where the slot is", () => {
    const sheet = template([slot("a", 10, 20, 50, 30, { kind: "rect" })], { width: 120, height: 80 }, "Cards & <tags>");
    const svg = templateCutSvg(sheet);
    expect(svg).toContain("<title>Cards &amp; &lt;tags&gt; \u2014 cut lines</title>");
    expect(svg.startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="120mm" height="80mm" viewBox="0 0 120 80">\n')).toBe(true);
    expect(svg).toContain('<path id="cut-1" d="M10 20L60 20L60 50L10 50Z" fill="none" stroke="#ff0000" stroke-width="0.1"/>');
    expect(svg.endsWith("</g>\n</svg>\n")).toBe(true);

    const path = folder.save("cut.svg", new TextEncoder().encode(svg));
    xmllintCheck(path);
    const picture = renderSvg(path, 20);
    expect([picture.width, picture.height]).toEqual([2400, 1600]);
    // The 0.1 mm line along the top edge covers the two pixel rows either side of y = 20 mm.
    expect(picture.at(700, 399)).toEqual([255, 0, 0]);
    expect(picture.at(700, 400)).toEqual([255, 0, 0]);
    expect(picture.at(700, 700)).toEqual([255, 255, 255]);
  });

  it("takes the colour and title given", () => {
    const svg = cutLinesSvg(template([slot("a", 0, 0, 10, 10, { kind: "circle" })]), null, null, { color: "#00ff00", title: "Mine" });
    expect(svg).toContain("<title>Mine \u2014 cut lines</title>");
    expect(svg).toContain('stroke="#00ff00"');
  });
});

describe("escapeXml", () => {
  it.each([
    ["Tom & Jerry", "Tom &amp; Jerry"],
    ['<a href="x">', "&lt;a href=&quot;x&quot;&gt;"],
    ["it's", "it's"],
    // Characters XML cannot hold are dropped, so the file stays readable.
    ["bell\u0007 tab\t", "bell tab\t"],
    ["lone \uD800 surrogate, pair \uD83D\uDE00", "lone  surrogate, pair \uD83D\uDE00"],
  ])("escapes %j", (text, escaped) => {
    expect(escapeXml(text)).toBe(escaped);
  });
});

describe("cutFiles", () => {
  it("gives a slot layout one file of the template, whatever the sheets", async () => {
    const project = createProject(template([slot("a", 10, 20, 50, 30, { kind: "rect" })]));
    project.pages.push({ id: "pg_2", contents: {} });
    const files = await cutFiles(project, [0, 1], "dxf", "order");
    expect(Object.keys(files)).toEqual(["order-cut.dxf"]);
    expect(files["order-cut.dxf"]).toBe(cutLinesDxf(project.template));
  });

  it("gives a contour layout one file per chosen sheet that exists", async () => {
    const project = contourLayout();
    project.pages.push({ id: "pg_2", contents: {} });
    const files = await cutFiles(project, [1, 0, 7], "svg", "order");
    expect(Object.keys(files)).toEqual(["order-sheet-2-cut.svg", "order-sheet-1-cut.svg"]);
    const first = files["order-sheet-1-cut.svg"];
    expect(first).toContain("<title>Stickers &amp; more \u2014 sheet 1 \u2014 cut lines</title>");
    expect(first.match(/<path /g)).toHaveLength(1);
    expect(files["order-sheet-2-cut.svg"]).not.toContain("<path ");

    const dxf = await cutFiles(project, [0], "dxf", "order");
    expect(polylines(dxf["order-sheet-1-cut.dxf"])).toHaveLength(1);
  });

  it("gives a contour layout with no sheet chosen the template's file", async () => {
    const files = await cutFiles(contourLayout(), [], "dxf", "order");
    expect(Object.keys(files)).toEqual(["order-cut.dxf"]);
    expect(polylines(files["order-cut.dxf"])).toHaveLength(3);
  });
});
