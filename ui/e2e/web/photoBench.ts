// Loaded into the benchmark page: times the import of camera-sized JPEGs, step by step
// and as a whole, and filling a layout from a bin of photos.
import { initPlatform } from "../../platform/platform";
import { releaseCanvas } from "../../output/canvas";
import { contentHash, decodeWithFallbacks, downscaleImage, makeThumbnail } from "../../projects/imageDecode";
import { importImage, WORKING_COPY_SIDE } from "../../projects/photoLibrary";
import { makePicture } from "./photoKit";
import { produce } from "immer";
import { makeTemplate, newGenerator } from "../../templates/template";
import { createProject, expandBin, type Project } from "../../projects/project";
import { fillPagesReport } from "../../projects/fillPages";
import { projectStats } from "../../projects/projectStats";

export interface PhotoImportFigures {
  width: number;
  height: number;
  megabytes: number;
  runs: number;
  /** Median milliseconds per step. */
  hash: number;
  decode: number;
  workingCopy: number;
  thumbnail: number;
  importTotal: number;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function timed<T>(samples: number[], work: () => Promise<T> | T): Promise<T> {
  const start = performance.now();
  const result = await work();
  samples.push(performance.now() - start);
  return result;
}

export async function measurePhotoImport(width: number, height: number, runs: number): Promise<PhotoImportFigures> {
  await initPlatform();
  const samples = { hash: [] as number[], decode: [] as number[], workingCopy: [] as number[], thumbnail: [] as number[], importTotal: [] as number[] };
  let bytes = 0;
  for (let run = 0; run < runs; run++) {
    // A new picture per run: the same bytes twice would be a duplicate.
    const blob = await makePicture(width, height, "image/jpeg", { seed: run + 1, noise: true, quality: 0.92 });
    bytes += blob.size;
    await timed(samples.hash, async () => contentHash(new Uint8Array(await blob.arrayBuffer())));
    const decoded = await timed(samples.decode, () => decodeWithFallbacks(blob, "camera.jpg"));
    const copy = await timed(samples.workingCopy, () =>
      downscaleImage(decoded.image, decoded.image.naturalWidth, decoded.image.naturalHeight, WORKING_COPY_SIDE),
    );
    const thumb = await timed(samples.thumbnail, () => makeThumbnail(copy, copy.width, copy.height));
    URL.revokeObjectURL(thumb);
    URL.revokeObjectURL(decoded.url);
    releaseCanvas(copy);
    await timed(samples.importTotal, () => importImage(blob, `camera-${run}.jpg`));
  }
  return {
    width,
    height,
    megabytes: bytes / runs / 1e6,
    runs,
    hash: median(samples.hash),
    decode: median(samples.decode),
    workingCopy: median(samples.workingCopy),
    thumbnail: median(samples.thumbnail),
    importTotal: median(samples.importTotal),
  };
}

export interface LayoutFillFigures {
  photos: number;
  sheets: number;
  runs: number;
  /** Median milliseconds. */
  fill: number;
  refill: number;
  stats: number;
}

/**
 * Times filling a layout of 24 slots per sheet from a bin of photos, as the layout store does
 * it (one immutable update), then filling the same layout again and counting its figures.
 */
export async function measureLayoutFill(photos: number, runs: number): Promise<LayoutFillFigures> {
  const template = makeTemplate({
    name: "Bench 24-up",
    page: { width: 215.9, height: 279.4 },
    gen: { ...newGenerator({ kind: "rect" }, 40), cols: 4, rows: 6 },
  });
  const base = createProject(template);
  for (let i = 0; i < photos; i++) {
    const id = `img_${i.toString(16).padStart(24, "0")}`;
    base.images[id] = { id, name: `photo-${i}.jpg`, width: 6000, height: 4000, bytes: 1, mime: "image/jpeg", addedAt: 0 };
    base.bin.push({ imageId: id, quantity: 1 });
  }
  const samples = { fill: [] as number[], refill: [] as number[], stats: [] as number[] };
  let sheets = 0;
  for (let run = 0; run < runs; run++) {
    let layout: Project = base;
    layout = await timed(samples.fill, () => produce(layout, (draft) => void fillPagesReport(draft, expandBin(draft), { mode: "empty" })));
    sheets = layout.pages.length;
    layout = await timed(samples.refill, () => produce(layout, (draft) => void fillPagesReport(draft, expandBin(draft), { mode: "replace" })));
    await timed(samples.stats, () => projectStats(layout));
  }
  return { photos, sheets, runs, fill: median(samples.fill), refill: median(samples.refill), stats: median(samples.stats) };
}
