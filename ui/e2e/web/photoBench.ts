// Loaded into the benchmark page: times the import of camera-sized JPEGs, step by step
// and as a whole.
import { initPlatform } from "../../platform/platform";
import { releaseCanvas } from "../../output/canvas";
import { contentHash, decodeWithFallbacks, downscaleImage, makeThumbnail } from "../../projects/imageDecode";
import { importImage, WORKING_COPY_SIDE } from "../../projects/photoLibrary";
import { makePicture } from "./photoKit";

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
