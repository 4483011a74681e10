// Decorative page elements of a template (texts, lines and pictures), printed once per sheet
// or beside every slot: the record, its normaliser, factories and editing helpers.
import { newId } from "../app/helpers";
import { applyMatrix, invertMatrix, type Point } from "../templates/matrix";
import { boolOr, clampNumber, clampText, colourOr, isRecord } from "../templates/normalise";
import { slotTransform } from "../templates/slots";
import type { Slot } from "../templates/template";

/** "page": page millimetres; "slot": the slot's own unrotated box, repeated for every slot. */
export type ElementAnchor = "page" | "slot";
export type ElementAlign = "left" | "center" | "right";

interface ElementBase {
  id: string;
  anchor: ElementAnchor;
  /** A slot-anchored element is drawn only beside slots that hold something. */
  filledOnly: boolean;
}

export interface TextElement extends ElementBase {
  kind: "text";
  /** Horizontally placed by `align`, vertically the middle of the text block. */
  x: number;
  y: number;
  /** With placeholders; line breaks allowed. */
  text: string;
  /** Points. */
  size: number;
  bold: boolean;
  color: string;
  align: ElementAlign;
  rotation: number;
  /** 0: no limit. */
  maxWidth: number;
}

export interface LineElement extends ElementBase {
  kind: "line";
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  width: number;
  color: string;
  dashed: boolean;
}

export interface ImageElement extends ElementBase {
  kind: "image";
  /** Top left of the picture box. */
  x: number;
  y: number;
  w: number;
  h: number;
  /** About the box centre. */
  rotation: number;
  opacity: number;
  /** A base64 data URL of a PNG or JPEG picture. */
  src: string;
  pxW: number;
  pxH: number;
  /** File name shown in the Designer. */
  name: string;
  /** Drawn under the photos instead of over them. */
  behind: boolean;
}

export type PageElement = TextElement | LineElement | ImageElement;

export const MAX_PAGE_ELEMENTS = 200;
const MAX_ID_LENGTH = 64;
const MAX_IMAGE_SOURCE = 20_000_000;
const IMAGE_SOURCE_PREFIXES = ["data:image/png;base64,", "data:image/jpeg;base64,"];
const COORDINATE = 5000;

export function isBehindImageElement(element: PageElement): boolean {
  return element.kind === "image" && element.behind === true;
}

export function newTextElement(partial: Partial<TextElement> = {}): TextElement {
  return {
    id: newId("el"),
    kind: "text",
    anchor: "page",
    filledOnly: true,
    x: 10,
    y: 6,
    text: "",
    size: 9,
    bold: false,
    color: "#000000",
    align: "center",
    rotation: 0,
    maxWidth: 0,
    ...partial,
  };
}

export function newLineElement(partial: Partial<LineElement> = {}): LineElement {
  return {
    id: newId("el"),
    kind: "line",
    anchor: "page",
    filledOnly: false,
    x1: 10,
    y1: 10,
    x2: 50,
    y2: 10,
    width: 0.2,
    color: "#000000",
    dashed: false,
    ...partial,
  };
}

export function newImageElement(
  partial: Partial<ImageElement> & Pick<ImageElement, "src" | "pxW" | "pxH">,
): ImageElement {
  // The caller's src, pxW and pxH take their places in the key order below.
  const defaults: ImageElement = {
    id: newId("el"),
    kind: "image",
    anchor: "page",
    filledOnly: true,
    x: 10,
    y: 10,
    w: 25,
    h: 25,
    rotation: 0,
    opacity: 1,
    src: "",
    pxW: 1,
    pxH: 1,
    name: "",
    behind: false,
  };
  return { ...defaults, ...partial };
}

function round3(value: number): number {
  return Math.round(value * 1000) / 1000;
}

/** A copy moved by (dx, dy), to 0.001 mm. */
export function moveElement<E extends PageElement>(element: E, dx: number, dy: number): E {
  if (element.kind === "line") {
    return {
      ...element,
      x1: round3(element.x1 + dx),
      y1: round3(element.y1 + dy),
      x2: round3(element.x2 + dx),
      y2: round3(element.y2 + dy),
    };
  }
  return { ...element, x: round3(element.x + dx), y: round3(element.y + dy) };
}

// Keeps a turned element's angle inside the range the normaliser accepts without changing how it looks.
function wrapRotation(degrees: number): number {
  return Math.abs(degrees) > 360 ? degrees % 360 : degrees;
}

/** A copy under the other anchor that keeps its place on the page. */
export function reanchorElement<E extends PageElement>(element: E, anchor: ElementAnchor, slot?: Slot | null): E {
  if (element.anchor === anchor) return element;
  const toSlot = anchor === "slot";
  const filledOnly = toSlot;
  if (!slot) return { ...element, anchor, filledOnly };
  const matrix = toSlot ? invertMatrix(slotTransform(slot)) : slotTransform(slot);
  const turn = (toSlot ? -1 : 1) * (slot.rotation ?? 0);
  const map = (point: Point) => {
    const mapped = applyMatrix(matrix, point);
    return { x: round3(mapped.x), y: round3(mapped.y) };
  };
  if (element.kind === "line") {
    const start = map({ x: element.x1, y: element.y1 });
    const end = map({ x: element.x2, y: element.y2 });
    return { ...element, anchor, filledOnly, x1: start.x, y1: start.y, x2: end.x, y2: end.y };
  }
  const rotation = wrapRotation(element.rotation + turn);
  if (element.kind === "image") {
    const centre = applyMatrix(matrix, { x: element.x + element.w / 2, y: element.y + element.h / 2 });
    return {
      ...element,
      anchor,
      filledOnly,
      x: round3(centre.x - element.w / 2),
      y: round3(centre.y - element.h / 2),
      rotation,
    };
  }
  return { ...element, anchor, filledOnly, ...map(element), rotation };
}

function coordinate(value: unknown): number {
  return clampNumber(value, 0, -COORDINATE, COORDINATE);
}

type WithoutId<T> = T extends unknown ? Omit<T, "id"> : never;

function normaliseElement(raw: Record<string, unknown>): WithoutId<PageElement> | null {
  const anchor: ElementAnchor = raw.anchor === "slot" ? "slot" : "page";
  const filledOnly = boolOr(raw.filledOnly, anchor === "slot");
  switch (raw.kind) {
    case "text":
      return {
        kind: "text",
        anchor,
        filledOnly,
        x: coordinate(raw.x),
        y: coordinate(raw.y),
        text: clampText(raw.text, "", 2000),
        size: clampNumber(raw.size, 9, 1, 300),
        bold: boolOr(raw.bold, false),
        color: colourOr(raw.color, "#000000"),
        align: raw.align === "left" || raw.align === "right" ? raw.align : "center",
        rotation: clampNumber(raw.rotation, 0, -360, 360),
        maxWidth: clampNumber(raw.maxWidth, 0, 0, 5000),
      };
    case "line":
      return {
        kind: "line",
        anchor,
        filledOnly,
        x1: coordinate(raw.x1),
        y1: coordinate(raw.y1),
        x2: coordinate(raw.x2),
        y2: coordinate(raw.y2),
        width: clampNumber(raw.width, 0.2, 0.01, 10),
        color: colourOr(raw.color, "#000000"),
        dashed: boolOr(raw.dashed, false),
      };
    case "image": {
      const src = raw.src;
      if (typeof src !== "string" || src.length > MAX_IMAGE_SOURCE) return null;
      if (!IMAGE_SOURCE_PREFIXES.some((prefix) => src.startsWith(prefix))) return null;
      return {
        kind: "image",
        anchor,
        filledOnly,
        x: coordinate(raw.x),
        y: coordinate(raw.y),
        w: clampNumber(raw.w, 25, 0.5, 5000),
        h: clampNumber(raw.h, 25, 0.5, 5000),
        rotation: clampNumber(raw.rotation, 0, -360, 360),
        opacity: clampNumber(raw.opacity, 1, 0, 1),
        src,
        pxW: clampNumber(raw.pxW, 1, 1, 100000),
        pxH: clampNumber(raw.pxH, 1, 1, 100000),
        name: clampText(raw.name, "", 120),
        behind: boolOr(raw.behind, false),
      };
    }
    default:
      return null;
  }
}

/** The valid elements of a stored list, or nothing when it is not a list or none survives. */
export function normaliseElements(raw: unknown): PageElement[] | undefined {
  if (!Array.isArray(raw)) return undefined;
  const elements: PageElement[] = [];
  const usedIds = new Set<string>();
  for (const entry of raw.slice(0, MAX_PAGE_ELEMENTS)) {
    if (!isRecord(entry)) continue;
    const element = normaliseElement(entry);
    if (!element) continue;
    let id = typeof entry.id === "string" && entry.id ? entry.id.slice(0, MAX_ID_LENGTH) : "";
    while (!id || usedIds.has(id)) id = newId("el");
    usedIds.add(id);
    elements.push({ id, ...element });
  }
  return elements.length > 0 ? elements : undefined;
}
