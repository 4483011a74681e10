// The built-in templates, generated from the catalogue tables on first use and kept for the
// whole run. Their ids are fixed, and so are their slot ids: layouts file contents under slot
// ids, so a slot must keep its id from one run to the next.
import { generateLayout } from "./generator";
import { paperById } from "./paper";
import {
  buttonSizes,
  catalogPapers,
  dieCutSizes,
  inchText,
  labelSheets,
  magnetShapes,
  type LabelSheet,
  type MagnetShape,
} from "./catalogueTables";
import {
  makeMargins,
  makeTemplate,
  newGenerator,
  type Generator,
  type Shape,
  type Slot,
  type Template,
  type TemplateDescription,
} from "./template";
import { inToMm } from "./units";

type Page = { width: number; height: number };

/** A built-in slot's id: the template's id and the slot's place in the generated layout. */
export function builtInSlotId(templateId: string, index: number): string {
  return `s_${templateId}_${index + 1}`;
}

/** The generator as a grid, or as nested rows where those fit strictly more on the page. */
export function bestArrangement(gen: Generator, page: Page, allowNest: boolean): Generator {
  const grid: Generator = { ...gen, arrangement: "grid" };
  if (!allowNest) return grid;
  const nest: Generator = { ...gen, arrangement: "nest" };
  const count = (g: Generator) => generateLayout(g, page).slots.length;
  return count(nest) > count(grid) ? nest : grid;
}

function pageOf(paperId: string): Page {
  const paper = paperById[paperId];
  return { width: paper.width, height: paper.height };
}

// Every built-in is made here: its slots come from its generator, under fixed ids.
function builtIn(description: TemplateDescription & { id: string; gen: Generator }): Template {
  const slots: Slot[] = generateLayout(description.gen, description.page).slots.map((slot, index) => ({
    ...slot,
    id: builtInSlotId(description.id, index),
  }));
  return makeTemplate({ ...description, slots, builtIn: true });
}

function buttonTemplates(): Template[] {
  return buttonSizes.flatMap(({ face, cut }) =>
    catalogPapers.map((paper) => {
      const page = pageOf(paper.id);
      const gen = bestArrangement(
        {
          ...newGenerator({ kind: "circle" }, inToMm(cut)),
          gapX: inToMm(1 / 16),
          gapY: inToMm(1 / 16),
          margins: makeMargins(inToMm(1 / 8)),
        },
        page,
        true,
      );
      const wrap = inToMm((cut - face) / 2);
      return builtIn({
        id: `button-${face}in-${paper.id}`,
        name: `${inchText(face)} Button`,
        description:
          `Pin-back button graphics: ${inchText(face)} finished face, ${inchText(cut)} cut circle. ` +
          "Dashed ring marks the visible face; artwork between the rings wraps around the edge.",
        category: "button",
        tags: ["button", "badge", "round", paper.tag],
        page,
        buttonFace: inToMm(face),
        gen,
        guides: { bleed: 0, face: wrap, safe: wrap + inToMm(1 / 16) },
        cut: { style: "outline", color: "#8a8a8a" },
        text: { fontSize: Math.round(Math.max(10, Math.min(28, face * 9))), bold: true },
      });
    }),
  );
}

function magnetShapeInMm(entry: MagnetShape): Shape {
  const shape = { ...entry.shape };
  if (shape.radius !== undefined) shape.radius = inToMm(shape.radius);
  return shape;
}

function magnetTemplates(): Template[] {
  return magnetShapes.flatMap((entry) =>
    catalogPapers.map((paper) => {
      const page = pageOf(paper.id);
      const gap = inToMm(entry.gap ?? 1 / 8);
      const kind = entry.shape.kind;
      const gen = bestArrangement(
        {
          ...newGenerator(magnetShapeInMm(entry)),
          itemW: inToMm(entry.w),
          itemH: inToMm(entry.h),
          gapX: gap,
          gapY: gap,
          margins: makeMargins(inToMm(1 / 8)),
        },
        page,
        kind !== "rect" && kind !== "roundRect",
      );
      return builtIn({
        id: `magnet-${entry.key}-${paper.id}`,
        name: entry.name,
        description: entry.description ?? `${entry.name} magnets and stickers — exact finished size.`,
        category: "magnet",
        tags: [...entry.tags, "magnet", "sticker", paper.tag],
        page,
        gen,
        guides: { bleed: 0, safe: inToMm(1 / 16), face: 0 },
        ...(entry.cutStyle && { cut: { style: entry.cutStyle } }),
        text: { fontSize: Math.round(Math.max(10, Math.min(28, Math.min(entry.w, entry.h) * 8))), bold: true },
      });
    }),
  );
}

function dieCutTemplates(): Template[] {
  return dieCutSizes.flatMap((size) =>
    catalogPapers.map((paper) =>
      builtIn({
        id: `diecut-${size}in-${paper.id}`,
        name: `Die-cut stickers up to ${inchText(size)}`,
        description:
          `Stickers cut round each design with a ⅛" white border, up to ${inchText(size)} on their longest side, ` +
          `packed by their outlines ¼" apart.`,
        category: "sticker",
        tags: ["die-cut", "sticker", "contour", paper.tag],
        page: pageOf(paper.id),
        // Its slots, a grid of the largest sticker, only preview the sheet: real sheets are packed.
        gen: {
          ...newGenerator({ kind: "contour", border: inToMm(1 / 8) }, inToMm(size)),
          arrangement: "pack",
          turn: "eighth",
          gapX: inToMm(1 / 4),
          gapY: inToMm(1 / 4),
          margins: makeMargins(inToMm(1 / 4)),
        },
        guides: { bleed: 1.5, safe: 0, face: 0 },
        cut: { style: "outline", color: "#8a8a8a" },
      }),
    ),
  );
}

function labelTemplate(sheet: LabelSheet): Template {
  const metric = sheet.paper === "a4";
  const mm = (value: number) => (metric ? value : inToMm(value));
  const paperTag = catalogPapers.find((paper) => paper.id === sheet.paper)?.tag ?? sheet.paper;
  const h = mm(sheet.h);
  return builtIn({
    id: sheet.id,
    name: sheet.name,
    description: sheet.description,
    category: sheet.id === "card-avery-8371" ? "card" : "label",
    tags: ["label", paperTag, `${sheet.cols * sheet.rows} per sheet`],
    page: pageOf(sheet.paper),
    units: metric ? "mm" : "in",
    gen: {
      ...newGenerator(sheet.radius === null ? { kind: "rect" } : { kind: "roundRect", radius: mm(sheet.radius) }),
      itemW: mm(sheet.w),
      itemH: h,
      cols: sheet.cols,
      rows: sheet.rows,
      gapX: mm(sheet.gapX),
      gapY: 0,
      margins: makeMargins(0),
    },
    guides: { bleed: 0, safe: 0, face: 0 },
    cut: { style: "none" },
    text: { fontSize: sheet.textSize, align: "left", padding: Math.min(4, h * 0.08 + 1) },
  });
}

function rectGrid(w: number, h: number, changes: Partial<Generator>): Generator {
  return { ...newGenerator({ kind: "rect" }), itemW: inToMm(w), itemH: inToMm(h), ...changes };
}

function otherTemplates(): Template[] {
  const letter = pageOf("letter");
  return [
    builtIn({
      id: "label-thermal-4x6",
      name: '4 × 6" Thermal Shipping Label',
      description:
        'One label per 4×6" sheet for thermal label printers (Rollo, Zebra, MUNBYN, DYMO 4XL). ' +
        "Perfect for auto-printing shipping labels from an API.",
      category: "label",
      tags: ["label", "shipping", "thermal", "4x6"],
      page: { width: inToMm(4), height: inToMm(6) },
      gen: rectGrid(4, 6, { cols: 1, rows: 1, gapX: 0, gapY: 0, margins: makeMargins(0) }),
      cut: { style: "none" },
      text: { fontSize: 18, align: "left", padding: 4 },
    }),
    builtIn({
      id: "photo-4x6-letter",
      name: '4 × 6" Photos (2 per sheet)',
      description: 'Two 4×6" prints on US Letter with trim marks.',
      category: "photo",
      tags: ["photo", "US Letter"],
      page: letter,
      gen: rectGrid(6, 4, { cols: 1, rows: 2, gapX: 0, gapY: inToMm(1 / 4), margins: makeMargins(inToMm(1 / 4)) }),
      cut: { style: "marks" },
    }),
    builtIn({
      id: "photo-wallet-letter",
      name: "Wallet Photos 2.5 × 3.5\" (9 per sheet)",
      description: "Nine wallet-size prints with shared cut lines.",
      category: "photo",
      tags: ["photo", "US Letter", "wallet"],
      page: letter,
      gen: rectGrid(2.5, 3.5, { gapX: 0, gapY: 0, margins: makeMargins(inToMm(1 / 4)) }),
      cut: { style: "marks" },
    }),
  ];
}

let catalogue: readonly Template[] | null = null;
let catalogueById: ReadonlyMap<string, Template> | null = null;

/** Every built-in template: buttons, magnets, die-cut stickers, labels, then the others. Built once. */
export function builtInTemplates(): readonly Template[] {
  if (!catalogue) {
    catalogue = [
      ...buttonTemplates(),
      ...magnetTemplates(),
      ...dieCutTemplates(),
      ...labelSheets.map(labelTemplate),
      ...otherTemplates(),
    ];
    catalogueById = new Map(catalogue.map((template) => [template.id, template]));
  }
  return catalogue;
}

export function builtInTemplate(id: string): Template | undefined {
  builtInTemplates();
  return catalogueById?.get(id);
}
