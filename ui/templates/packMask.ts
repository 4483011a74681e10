// The occupancy grid the sticker packer works on: outlines rasterised into masks stored as runs
// of set cells, and sheets whose signed run table lets a failed test jump past whole stretches.
import type { Point } from "./matrix";
import { polygonsBounds } from "./polygon";
import { fillHoles, rasterisePolygons } from "./traceMask";

/** An outline rasterised on the packing grid. */
export interface PackMask {
  /** Size in cells. */
  w: number;
  h: number;
  /** Per row, the runs of set cells as [first, last] column pairs (inclusive). */
  rows: (readonly [number, number])[][];
  /** Millimetre position of cell (0, 0) relative to the outline's coordinates. */
  ox: number;
  oy: number;
  /** Number of set cells. */
  cells: number;
}

/** The finest grid: 2 cells per millimetre (0.5 mm cells). */
export const packCellsPerMm = 2;

/**
 * Most cells a sheet may have. Each cell costs a byte and a 32-bit integer, for every sheet and
 * every copy of one, so larger pages are packed on coarser cells instead of running out of memory.
 */
export const maxPackCells = 1 << 22;

/** Cells per millimetre for a page: 2, or coarser (cells a whole number of half millimetres wide) for pages too large. */
export function packScaleFor(pageWidth: number, pageHeight: number, maxCells = maxPackCells): number {
  const fine = Math.max(0, pageWidth) * Math.max(0, pageHeight) * packCellsPerMm * packCellsPerMm;
  if (!(fine > maxCells)) return packCellsPerMm;
  const halfMmPerCell = Math.ceil(Math.sqrt(fine / maxCells));
  return packCellsPerMm / halfMmPerCell;
}

/** Half a cell's diagonal in mm: the most a rasterised edge can stray from the true one. */
export function halfCellDiagonal(cellsPerMm: number): number {
  return Math.SQRT1_2 / cellsPerMm;
}

/** The mask of polygons given in mm (even-odd rule, enclosed holes filled). */
export function maskOfPolygons(polygons: readonly (readonly Point[])[], cellsPerMm = packCellsPerMm): PackMask {
  const k = cellsPerMm;
  const bounds = polygonsBounds(polygons);
  if (!bounds) return { w: 1, h: 1, rows: [[]], ox: 0, oy: 0, cells: 0 };
  const maxX = bounds.x + bounds.w;
  const maxY = bounds.y + bounds.h;
  const ox = Math.floor(bounds.x * k) / k;
  const oy = Math.floor(bounds.y * k) / k;
  const w = Math.max(1, Math.ceil((maxX - ox) * k));
  const h = Math.max(1, Math.ceil((maxY - oy) * k));
  const rings = polygons.map((ring) => ring.map((p) => ({ x: (p.x - ox) * k, y: (p.y - oy) * k })));
  const filled = fillHoles(rasterisePolygons(rings, w, h), w, h);
  return { w, h, ox, oy, ...runsOf(filled, w, h) };
}

function runsOf(mask: Uint8Array, w: number, h: number): Pick<PackMask, "rows" | "cells"> {
  const rows: [number, number][][] = [];
  let cells = 0;
  for (let y = 0; y < h; y++) {
    const row: [number, number][] = [];
    let x = 0;
    while (x < w) {
      if (!mask[y * w + x]) {
        x++;
        continue;
      }
      const start = x;
      while (x < w && mask[y * w + x]) x++;
      row.push([start, x - 1]);
      cells += x - start;
    }
    rows.push(row);
  }
  return { rows, cells };
}

/** One sheet's occupancy, with the stickers placed on it. */
export class PackSheet<Sticker = unknown> {
  /** For a free cell: free cells from it to the right end of its stretch; for a taken one: minus the taken ones. */
  readonly run: Int32Array;
  stickers: Sticker[] = [];
  /** Greatest row (cells from the top) reached by a sticker on this sheet; 0 when empty. */
  bottom = 0;

  private constructor(
    readonly W: number,
    readonly H: number,
    readonly taken: Uint8Array,
    run?: Int32Array,
  ) {
    this.run = run ?? new Int32Array(W * H);
    if (!run) this.refresh(0, H - 1);
  }

  /** An empty sheet with the cells for which `blocked(column, row)` holds already taken. */
  static create<S>(W: number, H: number, blocked: (col: number, row: number) => boolean = () => false): PackSheet<S> {
    const w = Math.max(0, Math.floor(W));
    const h = Math.max(0, Math.floor(H));
    const taken = new Uint8Array(w * h);
    for (let row = 0; row < h; row++) for (let col = 0; col < w; col++) if (blocked(col, row)) taken[row * w + col] = 1;
    return new PackSheet<S>(w, h, taken);
  }

  /** Recomputes the run table of rows y0..y1 (clipped to the grid). */
  refresh(y0: number, y1: number): void {
    const { W, taken, run } = this;
    for (let y = Math.max(0, y0); y <= Math.min(this.H - 1, y1); y++) {
      const base = y * W;
      let free = 0;
      let full = 0;
      for (let x = W - 1; x >= 0; x--) {
        if (taken[base + x]) {
          full++;
          free = 0;
          run[base + x] = -full;
        } else {
          free++;
          full = 0;
          run[base + x] = free;
        }
      }
    }
  }

  /** The top-most, then left-most cell position where every cell of the mask is free, or null. */
  fit(mask: PackMask): { X: number; Y: number } | null {
    const { W, H, run } = this;
    for (let Y = 0; Y + mask.h <= H; Y++) {
      let X = 0;
      scan: while (X + mask.w <= W) {
        for (let o = 0; o < mask.rows.length; o++) {
          const base = (Y + o) * W;
          for (const [a, b] of mask.rows[o]) {
            const c = base + X + a;
            const l = run[c];
            if (l >= b - a + 1) continue;
            if (l < 0) X += -l;
            else if (X + a + l < W) X += l - run[c + l];
            else X += l + 1;
            continue scan;
          }
        }
        return { X, Y };
      }
    }
    return null;
  }

  /** Takes the mask's cells placed with its cell (0, 0) at (X, Y), clipped to the grid. */
  mark(mask: PackMask, X: number, Y: number): void {
    const { W, H, taken } = this;
    for (let o = 0; o < mask.rows.length; o++) {
      const y = Y + o;
      if (y < 0 || y >= H) continue;
      for (const [a, b] of mask.rows[o]) {
        const from = Math.max(0, X + a);
        const to = Math.min(W - 1, X + b);
        if (from <= to) taken.fill(1, y * W + from, y * W + to + 1);
      }
    }
    this.refresh(Y, Y + mask.h - 1);
  }

  copy(): PackSheet<Sticker> {
    const sheet = new PackSheet<Sticker>(this.W, this.H, this.taken.slice(), this.run.slice());
    sheet.stickers = [...this.stickers];
    sheet.bottom = this.bottom;
    return sheet;
  }
}
