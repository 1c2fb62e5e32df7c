#!/usr/bin/env node
// Builds the offline title table from the bangumi-data package (CC-BY-4.0).
//
//   mkdir /tmp/bgd && cd /tmp/bgd && npm install bangumi-data
//   node scripts/gen-offline-titles.js /tmp/bgd/node_modules/bangumi-data/dist/data.json \
//       > resources/offline/XN.txt
//
// Line n of the output holds the title of the anime whose id at the list service is n (empty
// when the data set has none); the last line is the highest id found. The English title comes
// from titleTranslate.en when there is one, else the item's own title. When two items carry the
// same id, the first one wins. The build packs the table (see resources/offline/).
'use strict';
const fs = require('fs');

const file = process.argv[2];
if (!file) {
  process.stderr.write('usage: gen-offline-titles.js <bangumi-data dist/data.json>\n');
  process.exit(2);
}
const data = JSON.parse(fs.readFileSync(file, 'utf8'));

// One line per id: control characters (line breaks included) would shift every later id.
function clean(text) {
  return String(text).replace(/[\u0000-\u001f\u007f\u2028\u2029]+/g, ' ').replace(/ +/g, ' ').trim();
}

const titles = new Map();
for (const item of data.items) {
  const en = item.titleTranslate && Array.isArray(item.titleTranslate.en) ? item.titleTranslate.en : [];
  const title = clean(en.length > 0 && clean(en[0]) !== '' ? en[0] : item.title);
  for (const site of item.sites || []) {
    if (site.site !== 'mal' || !/^[1-9][0-9]*$/.test(String(site.id))) continue;
    const id = Number(site.id);
    if (!titles.has(id) && title !== '') titles.set(id, title);
  }
}

const last = Math.max(0, ...titles.keys());
const lines = [];
for (let id = 1; id <= last; id++) lines.push(titles.get(id) || '');
process.stdout.write(lines.join('\n') + (lines.length ? '\n' : ''));
