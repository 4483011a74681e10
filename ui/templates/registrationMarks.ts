// Registration marks for optical cutting machines: a square in the top-left corner and two
// corner angles (top right, bottom left) that the machine's sensor finds on the sheet, and the
// zones around them that cut shapes must keep clear of.
import type { DisplayItem } from "../output/pageDocument";
import type { PathOp, Rect } from "./path";
import { rectPath } from "./shapes";
import type { RegistrationMarks, Template } from "./template";

/** The marks the Designer adds when the user switches them on. */
export const defaultRegistration: Readonly<RegistrationMarks> = Object.freeze({
  kind: "silhouette",
  inset: 10,
  length: 20,
  thickness: 0.5,
});

/** A whole template, or just the page and its marks. */
export type MarkedSheet = Pick<Template, "page"> & { registration?: RegistrationMarks | null };

/** The square mark's side; the machines look for this size whatever the arm length. */
const SQUARE_SIZE = 5;

/** How far cut shapes stay from the marks and the sheet's edge band. */
const KEEP_OUT_GAP = 3;

/** The marks as one black filled path; nothing when the sheet has no marks. */
export function registrationMarkItems(sheet: MarkedSheet): DisplayItem[] {
  const marks = sheet.registration;
  if (!marks) return [];
  const { width: W, height: H } = sheet.page;
  const { inset: i, length: L, thickness: t } = marks;
  const rectangles: Rect[] = [
    { x: i, y: i, w: SQUARE_SIZE, h: SQUARE_SIZE },
    // Top-right corner: the horizontal arm, then the vertical one.
    { x: W - i - L, y: i, w: L, h: t },
    { x: W - i - t, y: i, w: t, h: L },
    // Bottom-left corner: the vertical arm, then the horizontal one. The bottom-right stays empty.
    { x: i, y: H - i - L, w: t, h: L },
    { x: i, y: H - i - t, w: L, h: t },
  ];
  const path: PathOp[] = rectangles.flatMap((r) => rectPath(r.x, r.y, r.w, r.h));
  return [{ kind: "path", path, fill: "#000000" }];
}

/** The rectangles cut shapes must not reach into: the edge bands up to the marks and a zone around each mark. */
export function registrationKeepOut(sheet: MarkedSheet): Rect[] {
  const marks = sheet.registration;
  if (!marks) return [];
  const { width: W, height: H } = sheet.page;
  const { inset: i, length: L } = marks;
  const g = KEEP_OUT_GAP;
  const band = i + g;
  return [
    { x: 0, y: 0, w: W, h: band },
    { x: 0, y: H - band, w: W, h: band },
    { x: 0, y: 0, w: band, h: H },
    { x: W - band, y: 0, w: band, h: H },
    { x: i - g, y: i - g, w: SQUARE_SIZE + 2 * g, h: SQUARE_SIZE + 2 * g },
    { x: W - i - L - g, y: i - g, w: L + 2 * g, h: L + 2 * g },
    { x: i - g, y: H - i - L - g, w: L + 2 * g, h: L + 2 * g },
  ];
}
