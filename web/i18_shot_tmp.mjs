import fs from 'node:fs';
import { openSite, waitForMainScreen } from './page_driver.mjs';
const dir = fs.mkdtempSync('/tmp/i18prof-');
const o = await openSite(process.argv[2], dir);
const { page, url } = o;
for (const [w, h] of [[1280, 800], [420, 760]]) {
  await page.setViewport({ width: w, height: h });
  await page.goto(url);
  await waitForMainScreen(page);
  await new Promise(r => setTimeout(r, 800));
  console.log(w, h, await page.evaluate(() => [window.tivelkaPage.renderer(), window.tivelkaPage.term.options.fontSize, document.querySelector('.xterm-screen').offsetWidth, document.querySelector('.xterm-screen').offsetHeight]));
  await page.screenshot({ path: `/tmp/i18shots/s${w}.png` });
}
await o.close();
